#pragma once

#include "TestSandbox.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <stdexcept>

// A file of the given bytes in a fresh test folder.
inline QString writeTestFile(const std::string& folder, const QByteArray& bytes,
                             const char* name = "TNSNAMES.ORA")
{
    const QString path = QString::fromStdString((makeTestFolder(folder) / name).string());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write the test file");
    }
    return path;
}

inline QByteArray readTestFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read the test file");
    }
    return file.readAll();
}
