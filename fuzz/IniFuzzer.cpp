// The settings file format on any text: what was read is written and read back unchanged.
#include "platform/IniText.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const platform::IniEntries entries =
        platform::parseIni(std::string(reinterpret_cast<const char*>(data), size));
    if (platform::parseIni(platform::formatIni("Imbriq ERP", entries)) != entries) {
        __builtin_trap();
    }
    return 0;
}
