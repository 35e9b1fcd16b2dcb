#pragma once

#include "Digest.h"

// A SHA-256 digest built in steps, as TSHA1: Init, any number of Update calls, Final. Final
// wipes the state; Update or Final without Init raise an error.
class TSHA256 final {
public:
    void Init() { fDigest.Init(); }
    void Update(const char* data, qint64 size) { fDigest.Update(data, size); }
    // The digest as 64 lower-case hexadecimal digits, as recipes write it.
    QString Final() { return fDigest.Final(); }

private:
    TDigest fDigest{TDigest::Algorithm::Sha256};
};
