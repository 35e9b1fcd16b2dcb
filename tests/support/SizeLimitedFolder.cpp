#include "SizeLimitedFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mount.h>

namespace {

QByteArray sizeOption(qint64 bytes)
{
    return "size=" + QByteArray::number(bytes);
}

void copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(source);
        QDir().mkpath(QFileInfo(target).path());
        EXPECT_TRUE(QFile::copy(source, target)) << target.toStdString();
    }
}

} // namespace

SizeLimitedFolder::SizeLimitedFolder(QString folder, qint64 bytes)
    : fFolder(QDir(std::move(folder)).absolutePath())
{
    // What the folder holds goes aside while the empty folder receives the disk, then onto it.
    const QString before = fFolder + QStringLiteral(".before-mount");
    QDir().mkpath(fFolder);
    if (!QDir().rename(fFolder, before) || !QDir().mkpath(fFolder)) {
        fRefusal = QStringLiteral("cannot prepare ") + fFolder;
        return;
    }
    const QByteArray path = QFile::encodeName(fFolder);
    if (::mount("tmpfs", path.constData(), "tmpfs", 0, sizeOption(bytes).constData()) != 0) {
        fRefusal = QStringLiteral("mount -t tmpfs refused: ") +
                   QString::fromLocal8Bit(std::strerror(errno));
        QDir().rmdir(fFolder);
        QDir().rename(before, fFolder);
        return;
    }
    fMounted = true;
    copyTree(before, fFolder);
    QDir(before).removeRecursively();
}

SizeLimitedFolder::~SizeLimitedFolder()
{
    if (!fMounted) {
        return;
    }
    const QByteArray path = QFile::encodeName(fFolder);
    // A program the test started may still hold a file there; the disk then goes once it lets go.
    if (::umount2(path.constData(), 0) != 0) {
        EXPECT_EQ(::umount2(path.constData(), MNT_DETACH), 0) << std::strerror(errno);
    }
}

bool SizeLimitedFolder::enlarge(qint64 bytes)
{
    QStorageInfo disk(fFolder);
    disk.refresh();
    const QByteArray path = QFile::encodeName(fFolder);
    return ::mount("tmpfs", path.constData(), "tmpfs", MS_REMOUNT,
                   sizeOption(disk.bytesTotal() + bytes).constData()) == 0;
}

qint64 SizeLimitedFolder::available() const
{
    QStorageInfo disk(fFolder);
    disk.refresh();
    return disk.bytesAvailable();
}
