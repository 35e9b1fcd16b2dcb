#pragma once

#include "Digest.h"
#include "RecipeRecords.h"
#include "shared/FileCopy.h"

#include <QString>

// The digest that vouches for an artefact's bytes: the recipe's SHA-256 when it has one, else its
// SHA-1. Fed the bytes in order (as a copy reads them), it tells whether they are the artefact's.
class TArtefactDigest final : public TCopyCheck {
public:
    explicit TArtefactDigest(const TSQLArtefato& artefato);

    void read(const char* data, qint64 size) override;
    // Whether the bytes read since the last answer hash to the artefact's digest.
    bool accepts(QString& reason) override;
    // Whether the last answer was a refusal of the bytes.
    bool refused() const { return fRefused; }
    // Whether the file's bytes are the artefact's; a file that cannot be read is not.
    bool fileMatches(const QString& path);

private:
    QString fExpected;
    TDigest fDigest;
    bool fRefused = false;
};
