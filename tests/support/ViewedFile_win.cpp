#include "ViewedFile.h"

#include <gtest/gtest.h>
#include <windows.h>

ViewedFile::ViewedFile(const QString& path)
{
    const HANDLE held = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(held, INVALID_HANDLE_VALUE) << path.toStdString();
    if (held != INVALID_HANDLE_VALUE) {
        fHeld = held;
    }
}

ViewedFile::~ViewedFile()
{
    if (fHeld != nullptr) {
        CloseHandle(fHeld);
    }
}
