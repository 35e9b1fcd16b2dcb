/*
 * Computes a SHA-256 digest in steps on one OpenSSL context that the object owns and reuses. Init
 * comes first, and again after each Final; the initialised flag turns a call out of that order
 * into a logic_error.
 */
#include "SHA256.h"

#include <openssl/evp.h>
#include <stdexcept>

// OpenSSL's, like the SHA-1: it uses the processor's SHA instructions where there are any.
struct TSHA256::Context {
    EVP_MD_CTX* digest = EVP_MD_CTX_new();
    bool initialised = false;
    ~Context() { EVP_MD_CTX_free(digest); }
};

namespace {
[[noreturn]] void notInitialised()
{
    throw std::logic_error("SHA256: Not initialized");
}
} // namespace

TSHA256::TSHA256()
    : fContext(std::make_unique<Context>())
{
    if (fContext->digest == nullptr) {
        throw std::bad_alloc();
    }
}

TSHA256::~TSHA256() = default;

void TSHA256::Init()
{
    if (EVP_DigestInit_ex(fContext->digest, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA256: cannot initialise");
    }
    fContext->initialised = true;
}

void TSHA256::Update(const char* data, qint64 size)
{
    if (!fContext->initialised) {
        notInitialised();
    }
    EVP_DigestUpdate(fContext->digest, data, static_cast<size_t>(size));
}

QString TSHA256::Final()
{
    if (!fContext->initialised) {
        notInitialised();
    }
    // Room for the largest digest OpenSSL has; SHA-256 fills 32 bytes of it, and only the first
    // length bytes become text.
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(fContext->digest, value, &length);
    // Clears the state but keeps the context allocated, ready for the next Init.
    EVP_MD_CTX_reset(fContext->digest);
    fContext->initialised = false;
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(value), static_cast<qsizetype>(length)).toHex());
}
