#pragma once

#include "DigestCheckedCopy.h"

#include <QString>
#include <functional>
#include <optional>

// The installation folders as the launcher sees them, each with a trailing separator.
struct TLauncherPaths {
    QString rootPath;
    QString repositoryPath;
    QString sharedPath;

    // The folders of the installation whose root is `rootFolder`.
    static TLauncherPaths fromRoot(const QString& rootFolder);
};

// The digest that a repository file (its full name given) must have to be copied; nothing,
// with the reason in `why`, when no digest can be trusted.
using TTrustedDigest =
    std::function<std::optional<TFileDigest>(const QString& repositoryFile, QString& why)>;

// Copies repositoryPath + subPath + "/" + fileName over sharedPath + fileName, unless the file
// there already holds the same bytes and can be run. Only then is `trustedDigest` asked, and
// only bytes that hash to its digest are copied (see copyFileWithDigest); the new copy replaces
// the old one only once it is complete, so a refused or failed copy changes nothing. A copy
// refused or failed is written to the run log with its reason.
bool copyFromRepository(const TLauncherPaths& paths, const QString& subPath,
                        const QString& fileName, const TTrustedDigest& trustedDigest);
