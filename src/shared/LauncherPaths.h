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

// Copies repositoryPath + subPath + "/" + fileName over sharedPath + fileName, unless the file
// there already holds the same bytes and can be run. The new copy replaces the old one only
// once it is complete, so a failed copy changes nothing.
bool copyFromRepository(const TLauncherPaths& paths, const QString& subPath,
                        const QString& fileName);
