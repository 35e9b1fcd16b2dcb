#pragma once

#include <QString>

// The installation folders as the launcher sees them, each with a trailing separator.
struct TLauncherPaths {
    QString rootPath;
    QString repositoryPath;
    QString sharedPath;

    // The folders of the installation whose root is `rootFolder`.
    static TLauncherPaths fromRoot(const QString& rootFolder);
};
