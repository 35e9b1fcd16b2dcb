#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

// The fuzzer's bytes as a file: the readers under test take file names. One file per process,
// written again for every input, in memory (/dev/shm) where there is such a folder: the writer
// under test flushes what it writes, which on a disk would slow every run to a crawl.
inline QString inputFile(const std::uint8_t* data, std::size_t size)
{
    static const QString path =
        (QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                   : QDir::tempPath()) +
        QStringLiteral("/voltari-fuzz-%1.ora").arg(::getpid());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) !=
            static_cast<qint64>(size)) {
        __builtin_trap();
    }
    return path;
}
