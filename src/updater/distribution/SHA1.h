#pragma once

#include "Digest.h"

// A SHA-1 digest built in steps: Init, any number of Update calls, Final. Final wipes the state,
// so the next digest begins with Init again; Update or Final without Init raise an error.
class TSHA1 final {
public:
    void Init() { fDigest.Init(); }
    void Update(const char* data, qint64 size) { fDigest.Update(data, size); }
    void Update(const QByteArray& data) { Update(data.constData(), data.size()); }
    // The digest as 40 upper-case hexadecimal digits.
    QString Final() { return fDigest.Final().toUpper(); }

private:
    TDigest fDigest{TDigest::Algorithm::Sha1};
};
