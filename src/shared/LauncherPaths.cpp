#include "LauncherPaths.h"

#include "DigestCheckedCopy.h"
#include "FileCopy.h"
#include "RunLog.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString withTrailingSeparator(const QString& folder)
{
    const QString native = QDir::toNativeSeparators(folder);
    return native.endsWith(QDir::separator()) ? native : native + QDir::separator();
}

} // namespace

TLauncherPaths TLauncherPaths::fromRoot(const QString& rootFolder)
{
    TLauncherPaths paths;
    paths.rootPath = withTrailingSeparator(rootFolder);
    paths.repositoryPath = paths.rootPath + QStringLiteral("repository") + QDir::separator();
    paths.sharedPath = paths.rootPath + QStringLiteral("boot") + QDir::separator() +
                       QStringLiteral("shared") + QDir::separator();
    return paths;
}

bool copyFromRepository(const TLauncherPaths& paths, const QString& subPath,
                        const QString& fileName, const TTrustedDigest& trustedDigest)
{
    const QString source =
        paths.repositoryPath + QDir::toNativeSeparators(subPath) + QDir::separator() + fileName;
    const QString target = paths.sharedPath + fileName;
    // Most starts find the copy of the start before in place. Comparing the bytes reads two
    // small files from the cache; a copy writes one and waits for the disk. Only a program
    // that is byte for byte the repository's, and runnable, stays.
    if (sameFileContents(source, target) && QFileInfo(target).isExecutable()) {
        TRunLog::write(QStringLiteral("el actualizador de boot/shared ya es el del repositorio"));
        return true;
    }
    if (!QFileInfo::exists(source)) {
        return false;
    }
    QString why;
    const std::optional<TFileDigest> digest = trustedDigest(source, why);
    if (digest && copyFileWithDigest(source, target, *digest, &why)) {
        TRunLog::write(QStringLiteral("actualizador copiado del repositorio a boot/shared (%1 %2)")
                           .arg(digest->algorithmName(), QString::fromLatin1(digest->hex)));
        return true;
    }
    TRunLog::write(QStringLiteral("el actualizador del repositorio no se copió a boot/shared: ") +
                   why);
    return false;
}
