#include "FileCopy.h"

#include "NewFiles.h"
#include "platform/DurableFiles.h"
#include "platform/ExecutableFiles.h"

#include <QFile>
#include <QFileInfo>
#include <string>

namespace {

bool fail(QString* error, const QString& reason)
{
    if (error != nullptr) {
        *error = reason;
    }
    return false;
}

bool flushFile(const QString& path, QString* error)
{
    std::string reason;
    if (!platform::flushFileToDisk(path.toStdString(), &reason)) {
        return fail(error, QString::fromStdString(reason));
    }
    return true;
}

using Rename = bool (*)(const std::string&, const std::string&, std::string*);

bool moveIntoPlace(const QString& temporary, const QString& target, QString* error,
                   Rename rename = platform::renameDurably)
{
    std::string reason;
    if (!rename(temporary.toStdString(), target.toStdString(), &reason)) {
        QFile::remove(temporary);
        return fail(error, QString::fromStdString(reason));
    }
    return true;
}

} // namespace

bool sameFileContents(const QString& first, const QString& second)
{
    QFile a(first);
    QFile b(second);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size()) {
        return false;
    }
    constexpr qint64 blockSize = 256 * 1024;
    while (!a.atEnd()) {
        const QByteArray block = a.read(blockSize);
        if (block.isEmpty() || block != b.read(blockSize)) {
            return false;
        }
    }
    return b.atEnd();
}

bool replaceFile(const QString& temporary, const QString& target, QString* error)
{
    if (!flushFile(temporary, error)) {
        QFile::remove(temporary);
        return false;
    }
    return moveIntoPlace(temporary, target, error);
}

bool copyFileReplacing(const QString& source, const QString& target, QString* error,
                       TDurability durability, TCopyCheck* check)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        return fail(error, source + QStringLiteral(": ") + in.errorString());
    }
    QFile out;
    QString notMade;
    const QString temporary = openUniqueFile(out, target + QStringLiteral(".copying"), &notMade);
    if (temporary.isEmpty()) {
        return fail(error, target + QStringLiteral(": ") + notMade);
    }
    constexpr qint64 blockSize = 256 * 1024;
    while (!in.atEnd()) {
        const QByteArray block = in.read(blockSize);
        if (block.isEmpty() || out.write(block) != block.size()) {
            const QString reason =
                in.error() != QFileDevice::NoError ? in.errorString() : out.errorString();
            QFile::remove(temporary);
            return fail(error, target + QStringLiteral(": ") + reason);
        }
        if (check != nullptr) {
            check->read(block.constData(), block.size());
        }
    }
    out.close();
    if (out.error() != QFileDevice::NoError) {
        QFile::remove(temporary);
        return fail(error, target + QStringLiteral(": ") + out.errorString());
    }
    if (QString reason; check != nullptr && !check->accepts(reason)) {
        QFile::remove(temporary);
        return fail(error, target + QStringLiteral(": ") + reason);
    }
    // Flushed before its permissions are copied: on Windows a read-only file cannot be opened
    // for the flush.
    const bool onDisk = durability == TDurability::OnDisk;
    if (onDisk && !flushFile(temporary, error)) {
        QFile::remove(temporary);
        return false;
    }
    QFile::setPermissions(temporary, in.permissions());
    if (!moveIntoPlace(temporary, target, error,
                       onDisk ? platform::renameDurably : platform::renameReplacing)) {
        return false;
    }
    if (!platform::makeExecutableIfProgram(target.toStdString())) {
        return fail(error, target + QStringLiteral(": cannot make it runnable"));
    }
    return true;
}
