#pragma once

#include <QString>

// Holds a file open for reading while the object lives, as a log viewer does. On Windows the
// viewer shares reading and writing but not deleting, so the file can be appended to but not
// moved or removed; elsewhere an open file can be moved all the same.
class ViewedFile final {
public:
    explicit ViewedFile(const QString& path);
    ~ViewedFile();
    ViewedFile(const ViewedFile&) = delete;
    ViewedFile& operator=(const ViewedFile&) = delete;

private:
    void* fHeld = nullptr;
};
