// The command-line helpers on any line: splitting and quoting give each argument back, and the
// parameter lookups never fail.
#include "platform/CommandLineSyntax.h"
#include "shared/CommandLine.h"
#include "shared/LaunchIdentity.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);
    // The conversions from c_str() further down would stop at a null character and see a shorter
    // text than the splitter did.
    if (line.find('\0') != std::string::npos) {
        return 0;
    }
    const std::vector<std::string> arguments = platform::splitCommandLine(line);
    // Takes the place of the program name, so the quoted arguments follow it as they would on a
    // real line. The comparison skips this first element.
    std::string rebuilt = "program";
    for (const std::string& argument : arguments) {
        rebuilt += ' ' + platform::quoteArgument(argument);
    }
    std::vector<std::string> again = platform::splitCommandLine(rebuilt);
    // Emptiness is tested first because begin() + 1 needs at least one element.
    if (again.empty() || std::vector<std::string>(again.begin() + 1, again.end()) != arguments) {
        __builtin_trap();
    }

    QStringList parameters;
    for (const std::string& argument : arguments) {
        parameters << QString::fromUtf8(argument.c_str());
    }
    // The results of the lookups are dropped: here only a crash or a sanitizer report counts as a
    // failure.
    const TCommandLine commandLine(QString::fromUtf8(line.c_str()), parameters);
    QString value;
    commandLine.paramValue(QStringLiteral("/SCHEMA"), value);
    commandLine.hasToken(restartToken);
    commandLine.joinedParams();
    joinUniqueParams(parameters);
    return 0;
}
