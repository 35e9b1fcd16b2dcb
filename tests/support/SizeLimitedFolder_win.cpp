#include "SizeLimitedFolder.h"

#include <QDir>
#include <QStorageInfo>

// Wine maps the Linux file system as it is and Windows offers no disk of a chosen size to a
// test without administrator rights: nothing is mounted and the tests that need one skip.
SizeLimitedFolder::SizeLimitedFolder(QString folder, qint64)
    : fFolder(QDir(std::move(folder)).absolutePath())
    , fRefusal(QStringLiteral("no disk of a chosen size can be made on Windows"))
{}

SizeLimitedFolder::~SizeLimitedFolder() = default;

bool SizeLimitedFolder::enlarge(qint64)
{
    return false;
}

qint64 SizeLimitedFolder::available() const
{
    QStorageInfo disk(fFolder);
    disk.refresh();
    return disk.bytesAvailable();
}
