/*
 * Loads an Ed25519 private key through OpenSSL, signs byte arrays with it and gives out the
 * matching public key, both as base64. The constructor either leaves a usable key in fKey or
 * throws, so the other methods use the key without checking it. OpenSSL objects are held by
 * unique_ptr with the matching free function, so they are released when a step throws.
 */
#include "RecipeSigner.h"

#include <QFile>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

} // namespace

void TRecipeSigner::KeyFree::operator()(evp_pkey_st* key) const
{
    EVP_PKEY_free(key);
}

TRecipeSigner::TRecipeSigner(const QString& privateKeyFile)
{
    QFile file(privateKeyFile);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("Cannot read the key file ") + privateKeyFile + QStringLiteral(": ") +
             file.errorString());
    }
    const QByteArray pem = file.readAll();
    // The BIO reads from the buffer of pem without copying it, so pem must stay alive and
    // unchanged until the key is parsed.
    const std::unique_ptr<BIO, BioFree> bio(
        BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    fKey.reset(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    // PEM can hold other kinds of private key, such as RSA, which would parse without error.
    if (!fKey || EVP_PKEY_get_id(fKey.get()) != EVP_PKEY_ED25519) {
        fail(privateKeyFile + QStringLiteral(" holds no Ed25519 private key in PEM form"));
    }
}

TRecipeSigner::~TRecipeSigner() = default;

QByteArray TRecipeSigner::sign(const QByteArray& body) const
{
    const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    QByteArray signature(64, Qt::Uninitialized);
    size_t length = static_cast<size_t>(signature.size());
    // Ed25519 hashes the message itself, so no digest is named and the body is signed in one call.
    // The length goes in as the buffer's size and comes back as the size used.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, fKey.get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(body.constData()),
                       static_cast<size_t>(body.size())) != 1) {
        fail(QStringLiteral("Cannot sign the recipe"));
    }
    signature.resize(static_cast<qsizetype>(length));
    return signature.toBase64();
}

QString TRecipeSigner::publicKey() const
{
    QByteArray raw(32, Qt::Uninitialized);
    size_t length = static_cast<size_t>(raw.size());
    if (EVP_PKEY_get_raw_public_key(fKey.get(), reinterpret_cast<unsigned char*>(raw.data()),
                                    &length) != 1) {
        fail(QStringLiteral("Cannot read the public key"));
    }
    raw.resize(static_cast<qsizetype>(length));
    return QString::fromLatin1(raw.toBase64());
}
