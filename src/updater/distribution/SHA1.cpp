#include "SHA1.h"

#include <openssl/evp.h>
#include <stdexcept>

// OpenSSL's SHA-1 uses the processor's SHA instructions where there are any; it hashes several
// times faster than a portable implementation, which matters because every downloaded byte is
// hashed.
struct TSHA1::Context {
    EVP_MD_CTX* digest = EVP_MD_CTX_new();
    bool initialised = false;
    ~Context() { EVP_MD_CTX_free(digest); }
};

namespace {
[[noreturn]] void notInitialised()
{
    throw std::logic_error("SHA1: Not initialized");
}
} // namespace

TSHA1::TSHA1()
    : fContext(std::make_unique<Context>())
{
    if (fContext->digest == nullptr) {
        throw std::bad_alloc();
    }
}

TSHA1::~TSHA1() = default;

void TSHA1::Init()
{
    if (EVP_DigestInit_ex(fContext->digest, EVP_sha1(), nullptr) != 1) {
        throw std::runtime_error("SHA1: cannot initialise");
    }
    fContext->initialised = true;
}

void TSHA1::Update(const char* data, qint64 size)
{
    if (!fContext->initialised) {
        notInitialised();
    }
    EVP_DigestUpdate(fContext->digest, data, static_cast<size_t>(size));
}

QString TSHA1::Final()
{
    if (!fContext->initialised) {
        notInitialised();
    }
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(fContext->digest, value, &length);
    EVP_MD_CTX_reset(fContext->digest);
    fContext->initialised = false;
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(value), static_cast<qsizetype>(length))
            .toHex()
            .toUpper());
}
