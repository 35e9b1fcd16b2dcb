#include "NewFiles.h"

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
