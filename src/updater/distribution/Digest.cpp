#include "Digest.h"

#include <openssl/evp.h>
#include <stdexcept>

struct TDigest::Context {
    EVP_MD_CTX* digest = EVP_MD_CTX_new();
    const EVP_MD* algorithm = nullptr;
    const char* name = "";
    bool initialised = false;
    ~Context() { EVP_MD_CTX_free(digest); }

    [[noreturn]] void notInitialised() const
    {
        throw std::logic_error(std::string(name) + ": Not initialized");
    }
};

TDigest::TDigest(Algorithm algorithm)
    : fContext(std::make_unique<Context>())
{
    if (fContext->digest == nullptr) {
        throw std::bad_alloc();
    }
    const bool sha1 = algorithm == Algorithm::Sha1;
    fContext->algorithm = sha1 ? EVP_sha1() : EVP_sha256();
    fContext->name = sha1 ? "SHA1" : "SHA256";
}

TDigest::~TDigest() = default;

void TDigest::Init()
{
    if (EVP_DigestInit_ex(fContext->digest, fContext->algorithm, nullptr) != 1) {
        throw std::runtime_error(std::string(fContext->name) + ": cannot initialise");
    }
    fContext->initialised = true;
}

void TDigest::Update(const char* data, qint64 size)
{
    if (!fContext->initialised) {
        fContext->notInitialised();
    }
    EVP_DigestUpdate(fContext->digest, data, static_cast<size_t>(size));
}

QString TDigest::Final()
{
    if (!fContext->initialised) {
        fContext->notInitialised();
    }
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(fContext->digest, value, &length);
    EVP_MD_CTX_reset(fContext->digest);
    fContext->initialised = false;
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(value), static_cast<qsizetype>(length)).toHex());
}
