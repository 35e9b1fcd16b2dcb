#include "UnreadableFile.h"

#include <gtest/gtest.h>
#include <windows.h>

UnreadableFile::UnreadableFile(QString path)
    : fPath(std::move(path))
{
    const HANDLE held = CreateFileW(reinterpret_cast<const wchar_t*>(fPath.utf16()), GENERIC_READ,
                                    0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(held, INVALID_HANDLE_VALUE) << fPath.toStdString();
    if (held != INVALID_HANDLE_VALUE) {
        fHeld = held;
    }
}

UnreadableFile::~UnreadableFile()
{
    if (fHeld != nullptr) {
        CloseHandle(fHeld);
    }
}
