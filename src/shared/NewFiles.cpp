#include "NewFiles.h"

#include "platform/DurableFiles.h"
#include "platform/NoLinkFiles.h"

#include <string>

namespace {

bool openOn(QFile& file, int descriptor, QIODevice::OpenMode mode)
{
    if (file.open(descriptor, mode, QFileDevice::AutoCloseHandle)) {
        return true;
    }
    platform::closeFile(descriptor);
    return false;
}

} // namespace

QString openUniqueFile(QFile& file, const QString& prefix, QString* error)
{
    std::string path;
    std::string reason;
    const int descriptor = platform::createUniqueFile(prefix.toStdString(), &path, &reason);
    if (descriptor < 0 || !openOn(file, descriptor, QIODevice::ReadWrite)) {
        if (error != nullptr) {
            *error = descriptor < 0 ? QString::fromStdString(reason) : file.errorString();
        }
        if (descriptor >= 0) {
            QFile::remove(QString::fromStdString(path));
        }
        return QString();
    }
    return QString::fromStdString(path);
}

bool openPlainFile(QFile& file, const QString& path, bool forWriting)
{
    const int descriptor = platform::openPlainFile(path.toStdString(), forWriting);
    return descriptor >= 0 &&
           openOn(file, descriptor, forWriting ? QIODevice::ReadWrite : QIODevice::ReadOnly);
}

bool writeFileReplacing(const QString& target, const QByteArray& bytes, TDurability durability,
                        QString* error)
{
    QFile file;
    const QString temporary = openUniqueFile(file, target, error);
    if (temporary.isEmpty()) {
        return false;
    }
    const bool written =
        file.write(bytes) == bytes.size() && (file.close(), file.error() == QFileDevice::NoError);
    if (!written) {
        if (error != nullptr) {
            *error = target + QStringLiteral(": ") + file.errorString();
        }
        QFile::remove(temporary);
        return false;
    }
    if (durability == TDurability::OnDisk) {
        return replaceFile(temporary, target, error);
    }
    std::string reason;
    if (!platform::renameReplacing(temporary.toStdString(), target.toStdString(), &reason)) {
        if (error != nullptr) {
            *error = QString::fromStdString(reason);
        }
        QFile::remove(temporary);
        return false;
    }
    return true;
}
