#pragma once

#include <QString>

// Publishes a release as the static site the updater fetches from: the recipe document at
// voltariinterno/receita/<product>/<version> and every file at file/download/<fileUri>, where
// the fileUri of a file is its path below the release folder.
struct TReleasePublisher {
    QString productId;
    QString productName;
    QString version;
    QString schemaName;
    QString databaseVersion;

    // Publishes every file below `releaseFolder` into `siteFolder`. Raises std::runtime_error
    // when a file cannot be read or written.
    void publish(const QString& releaseFolder, const QString& siteFolder) const;
};
