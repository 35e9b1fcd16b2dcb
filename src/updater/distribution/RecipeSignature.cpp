#include "RecipeSignature.h"

#include "RecipeJson.h"
#include "records/VoltariSettings.h"

#include <QJsonDocument>
#include <QJsonObject>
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

QByteArray rawKey(const QString& publicKey)
{
    const QByteArray text = publicKey.trimmed().toLatin1();
    if (text.startsWith("-----BEGIN")) {
        return rawKeyFromPem(text);
    }
    const auto decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.size() == keySize ? decoded.decoded : QByteArray();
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

TRecipeSignature::TRecipeSignature(const QString& publicKey)
    : fRequired(!publicKey.trimmed().isEmpty())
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
        return refused(QString::fromUtf8(body));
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
