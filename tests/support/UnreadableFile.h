#pragma once

#include <QString>
#include <cstdint>

// Makes an existing file unreadable to this thread while the object lives: its permissions
// allow nothing, and the thread lays down the capabilities with which root reads any file.
// Both come back when the object goes. On Windows the object holds the file open and shares it
// with nobody, as a program that locks a file does: every other open fails.
class UnreadableFile final {
public:
    explicit UnreadableFile(QString path);
    ~UnreadableFile();
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

private:
    QString fPath;
    std::uint32_t fEffective = 0;
    void* fHeld = nullptr;
};
