#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

// A digest of OpenSSL's built in steps: Init, any number of Update calls, Final. Final wipes the
// state, so the next digest begins with Init again; Update or Final without Init raise an error.
// OpenSSL uses the processor's SHA instructions where there are any; it hashes several times
// faster than a portable implementation, which matters because every downloaded byte is hashed.
class TDigest final {
public:
    enum class Algorithm { Sha1, Sha256 };

    explicit TDigest(Algorithm algorithm);
    ~TDigest();
    TDigest(const TDigest&) = delete;
    TDigest& operator=(const TDigest&) = delete;

    void Init();
    void Update(const char* data, qint64 size);
    // The digest in lower-case hexadecimal digits.
    QString Final();

private:
    struct Context;
    std::unique_ptr<Context> fContext;
};
