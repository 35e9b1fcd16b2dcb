#include "LauncherPaths.h"

#include <QDir>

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
