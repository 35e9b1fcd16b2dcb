#pragma once

#include <QString>

// Publishes a release as the static site the updater fetches from: the recipe document at
// voltariinterno/receita/<product>/<version> and every file at file/download/<fileUri>, where
// the fileUri of a file is its path below the release folder. Each artefact carries its SHA-1
// and its SHA-256.
struct TReleasePublisher {
    QString productId;
    QString productName;
    QString version;
    QString schemaName;
    QString databaseVersion;
    // An Ed25519 private key in PEM form (see TRecipeSigner): the recipe's signature is then
    // written beside it, at its name plus ".sig". Empty: no signature.
    QString signingKeyFile = QString();

    // Publishes every file below `releaseFolder` into `siteFolder`. Raises std::runtime_error
    // when a file cannot be read or written, or the signing key cannot be used.
    void publish(const QString& releaseFolder, const QString& siteFolder) const;
};
