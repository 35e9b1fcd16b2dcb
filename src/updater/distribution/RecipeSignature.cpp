#include "RecipeSignature.h"

#include "RecipeJson.h"
#include "records/VoltariSettings.h"
#include "shared/RunLog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

constexpr qsizetype keySize = 32;
constexpr qsizetype signatureSize = 64;

const QString invalidKeyMessage =
    QStringLiteral("La clave pública de recetas (RecipePublicKey) no es válida");
const QString invalidSignatureMessage = QStringLiteral("La firma de la receta no es válida");
const QString invalidStoredMessage = QStringLiteral("La receta guardada no tiene firma válida");
const QString notTheRecipeMessage =
    QStringLiteral("La receta firmada es de %1 %2, no de la versión pedida %3 %4");

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

// The raw key of a PEM public key, when it is an Ed25519 one.
QByteArray rawKeyFromPem(const QByteArray& pem)
{
    const std::unique_ptr<BIO, BioFree> bio(
        BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    const Key key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
        return {};
    }
    QByteArray raw(keySize, Qt::Uninitialized);
    size_t length = keySize;
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(raw.data()),
                                    &length) != 1 ||
        length != keySize) {
        return {};
    }
    return raw;
}

// The y coordinates (little-endian, sign bit clear) of the eight points whose order divides 8.
// Such a key has no secret behind it: whoever knows the point forges signatures it accepts
// (the identity point accepts R = identity, S = 0 for every message).
constexpr std::array<std::array<unsigned char, keySize>, 5> smallOrderY{{
    {0x01}, // the identity
    // order 2
    {0xec, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
     0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
     0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f},
    {0x00}, // order 4, either sign
    // order 8, and its negative below
    {0x26, 0xe8, 0x95, 0x8f, 0xc2, 0xb2, 0x27, 0xb0, 0x45, 0xc3, 0xf4,
     0x89, 0xf2, 0xef, 0x98, 0xf0, 0xd5, 0xdf, 0xac, 0x05, 0xd3, 0xc6,
     0x33, 0x39, 0xb1, 0x38, 0x02, 0x88, 0x6d, 0x53, 0xfc, 0x05},
    {0xc7, 0x17, 0x6a, 0x70, 0x3d, 0x4d, 0xd8, 0x4f, 0xba, 0x3c, 0x0b,
     0x76, 0x0d, 0x10, 0x67, 0x0f, 0x2a, 0x20, 0x53, 0xfa, 0x2c, 0x39,
     0xcc, 0xc6, 0x4e, 0xc7, 0xfd, 0x77, 0x92, 0xac, 0x03, 0x7a},
}};

// Whether `key` is the canonical encoding of a point of large order: y below the field's prime
// 2^255 - 19 (a larger y encodes a point a second time) and not one of the small-order points.
bool isUsableKey(const QByteArray& key)
{
    std::array<unsigned char, keySize> y{};
    std::copy(key.begin(), key.end(), y.begin());
    y.back() &= 0x7f;
    // y >= p exactly when every bit above its lowest byte is set and that byte is 0xed or more.
    const bool topBitsSet =
        std::all_of(y.begin() + 1, y.end() - 1, [](unsigned char byte) { return byte == 0xff; }) &&
        y.back() == 0x7f;
    if (topBitsSet && y.front() >= 0xed) {
        return false;
    }
    return std::find(smallOrderY.begin(), smallOrderY.end(), y) == smallOrderY.end();
}

QByteArray decodedKey(const QByteArray& text)
{
    if (text.startsWith("-----BEGIN")) {
        return rawKeyFromPem(text);
    }
    const auto decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.size() == keySize ? decoded.decoded : QByteArray();
}

QByteArray rawKey(const QString& publicKey)
{
    const QByteArray key = decodedKey(publicKey.trimmed().toLatin1());
    return !key.isEmpty() && isUsableKey(key) ? key : QByteArray();
}

bool isEd25519Signature(const QByteArray& key, const QByteArray& body, const QByteArray& signature)
{
    const Key publicKey(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
        static_cast<size_t>(key.size())));
    const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    // Ed25519 hashes the message itself: no digest is named, and the whole body goes in at once.
    return publicKey && context &&
           EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) == 1 &&
           EVP_DigestVerify(context.get(),
                            reinterpret_cast<const unsigned char*>(signature.constData()),
                            static_cast<size_t>(signature.size()),
                            reinterpret_cast<const unsigned char*>(body.constData()),
                            static_cast<size_t>(body.size())) == 1;
}

TReceitaRestResult refused(const QString& reason)
{
    TReceitaRestResult result;
    result.MensagemErroServidor = reason;
    return result;
}

} // namespace

// Only a setting that is empty means "no key": blanks are a value that is no key.
TRecipeSignature::TRecipeSignature(const QString& publicKey)
    : fRequired(!publicKey.isEmpty())
    , fKey(fRequired ? rawKey(publicKey) : QByteArray())
{}

TRecipeSignature TRecipeSignature::fromSettings()
{
    return TRecipeSignature(TVoltariSettings::recipePublicKey());
}

QString TRecipeSignature::keyProblem() const
{
    return fRequired && fKey.isEmpty() ? invalidKeyMessage : QString();
}

QString TRecipeSignature::verify(const QByteArray& body, const QByteArray& signature) const
{
    if (fKey.isEmpty()) {
        return invalidKeyMessage;
    }
    const auto decoded = QByteArray::fromBase64Encoding(signature.trimmed(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != signatureSize ||
        !isEd25519Signature(fKey, body, decoded.decoded)) {
        return invalidSignatureMessage;
    }
    return QString();
}

TReceitaRestResult TRecipeSignature::read(const QByteArray& body, const QByteArray& signature,
                                          const QString& productId, const QString& version) const
{
    if (const QString reason = verify(body, signature); !reason.isEmpty()) {
        return refused(reason);
    }
    return readVerified(body, signature, productId, version);
}

TReceitaRestResult TRecipeSignature::readStored(const TReceitaRestResult& stored,
                                                const QString& productId,
                                                const QString& version) const
{
    if (fKey.isEmpty()) {
        return refused(invalidKeyMessage);
    }
    const QByteArray signature = stored.receita.assinatura.toLatin1();
    if (signature.isEmpty() || !verify(stored.receita.corpo, signature).isEmpty()) {
        return refused(invalidStoredMessage);
    }
    TReceitaRestResult rebuilt = readVerified(stored.receita.corpo, signature, productId, version);
    rebuilt.receita.ID = stored.receita.ID;
    return rebuilt;
}

TReceitaRestResult TRecipeSignature::readVerified(const QByteArray& body,
                                                  const QByteArray& signature,
                                                  const QString& productId, const QString& version)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) {
        return refused(TRunLog::quoted(body));
    }
    TReceitaRestResult result;
    readRecipeJson(document.object(), result);
    // A valid signature only says the vendor wrote these bytes, not for which version: another
    // version's recipe served here must not be laid out for this one.
    if (result.receita.produtoID.compare(productId, Qt::CaseInsensitive) != 0 ||
        result.receita.versaoProduto.compare(version, Qt::CaseInsensitive) != 0) {
        return refused(notTheRecipeMessage.arg(result.receita.produtoID,
                                               result.receita.versaoProduto, productId, version));
    }
    result.receita.corpo = body;
    result.receita.assinatura = QString::fromLatin1(signature.trimmed());
    return result;
}
