#pragma once

#include <QStringList>

// How bringing a recipe's artefacts into the repository ended.
struct TDownloadOutcome {
    // One line per artefact that is still not present and intact ("  " + nome + " *SHA1 ERROR!",
    // " *SHA256 ERROR!" when only the SHA-256 refused its bytes, followed by the reason in
    // brackets where one is known), in recipe order; empty when all are in place.
    QStringList failures;
    // An artefact could not be written because the disk that holds the repository is full.
    bool diskFull = false;
};
