#pragma once

#include <QString>

// Whether this process has the library of that file name loaded now.
bool libraryIsLoaded(const QString& fileName);
