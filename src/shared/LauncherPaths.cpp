#include "LauncherPaths.h"

#include "platform/ExecutableFiles.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

QString withTrailingSeparator(const QString& folder) {
    const QString native = QDir::toNativeSeparators(folder);
    return native.endsWith(QDir::separator()) ? native : native + QDir::separator();
}

} // namespace

TLauncherPaths TLauncherPaths::fromRoot(const QString& rootFolder) {
    TLauncherPaths paths;
    paths.rootPath = withTrailingSeparator(rootFolder);
    paths.repositoryPath = paths.rootPath + QStringLiteral("repository") + QDir::separator();
    paths.sharedPath = paths.rootPath + QStringLiteral("boot") + QDir::separator() +
                       QStringLiteral("shared") + QDir::separator();
    return paths;
}

bool copyFromRepository(const TLauncherPaths& paths, const QString& subPath,
                        const QString& fileName) {
    QFile source(paths.repositoryPath + QDir::toNativeSeparators(subPath) + QDir::separator() +
                 fileName);
    const QString targetPath = paths.sharedPath + fileName;
    QSaveFile target(targetPath);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly)) {
        return false;
    }
    constexpr qint64 blockSize = 256 * 1024;
    while (!source.atEnd()) {
        const QByteArray block = source.read(blockSize);
        if (block.isEmpty() || target.write(block) != block.size()) {
            target.cancelWriting();
            return false;
        }
    }
    if (!target.commit()) {
        return false;
    }
    QFile::setPermissions(targetPath, source.permissions());
    return platform::makeExecutableIfProgram(targetPath.toStdString());
}
