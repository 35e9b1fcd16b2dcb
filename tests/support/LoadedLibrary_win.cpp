#include "LoadedLibrary.h"

#include <windows.h>

bool libraryIsLoaded(const QString& fileName)
{
    return GetModuleHandleW(reinterpret_cast<const wchar_t*>(fileName.utf16())) != nullptr;
}
