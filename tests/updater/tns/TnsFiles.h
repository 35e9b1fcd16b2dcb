#pragma once

#include "TestSandbox.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <stdexcept>

// A TNS file of the given bytes in a fresh test folder, for a fixture or a case to read: a file
// that cannot be written ends the running test (an exception, as no assertion can return the
// path).
inline QString newTnsFile(const std::string& folder, const QByteArray& bytes,
                          const char* name = "TNSNAMES.ORA")
{
    const QString path = QString::fromStdString((makeTestFolder(folder) / name).string());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write the test file");
    }
    return path;
}
