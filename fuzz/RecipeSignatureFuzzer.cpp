// The recipe signature check on any key text, signature text and body. The input is three parts
// split at the first two line feeds: the key's text, the signature's text and the body. With an
// empty key text the check uses a key whose private half only this program knows, and accepting
// anything but the body it signed is a forgery: the program stops there.
#include "distribution/RecipeSignature.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <openssl/evp.h>

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// The body this program signed, the base64 of its signature and of the public key. The private
// key is fixed, so that the inputs kept in fuzz/inputs/signature hold its valid signature.
struct SignedBody {
    QByteArray body;
    QByteArray signature;
    QString publicKey;
};

const SignedBody& signedBody()
{
    static const SignedBody made = [] {
        SignedBody result;
        result.body = QByteArrayLiteral(
            "{\"produtoID\":\"BREVANT\",\"produtoNome\":\"Imbriq ERP\",\"versaoProduto\":"
            "\"10.2.0.1\",\"schemaName\":\"EMPRESA1\",\"versaoBanco\":\"10.2.0.1\",\"artefatos\":"
            "[{\"nome\":\"brevant\",\"extensao\":\"exe\",\"versao\":\"10.2.0.1\",\"fileUri\":"
            "\"APP/brevant.exe\",\"sha1\":\"A9993E364706816ABA3E25717850C26C9CD0D89D\","
            "\"filesize\":3}]}");
        unsigned char privateBytes[32];
        for (unsigned char& byte : privateBytes) {
            byte = static_cast<unsigned char>(&byte - privateBytes + 1);
        }
        const std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_new_raw_private_key(
            EVP_PKEY_ED25519, nullptr, privateBytes, sizeof privateBytes));
        const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
        unsigned char signature[64];
        size_t signatureLength = sizeof signature;
        unsigned char publicKey[32];
        size_t publicKeyLength = sizeof publicKey;
        if (!key || !context ||
            EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
            EVP_DigestSign(context.get(), signature, &signatureLength,
                           reinterpret_cast<const unsigned char*>(result.body.constData()),
                           static_cast<size_t>(result.body.size())) != 1 ||
            EVP_PKEY_get_raw_public_key(key.get(), publicKey, &publicKeyLength) != 1) {
            __builtin_trap();
        }
        result.signature =
            QByteArray(reinterpret_cast<const char*>(signature), static_cast<qsizetype>(64))
                .toBase64();
        result.publicKey = QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(publicKey), static_cast<qsizetype>(32))
                .toBase64());
        return result;
    }();
    return made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype keyEnd = input.indexOf('\n');
    const qsizetype signatureEnd = keyEnd < 0 ? -1 : input.indexOf('\n', keyEnd + 1);
    if (signatureEnd < 0) {
        return 0;
    }
    const QByteArray keyText = input.left(keyEnd);
    const QByteArray signature = input.mid(keyEnd + 1, signatureEnd - keyEnd - 1);
    const QByteArray body = input.mid(signatureEnd + 1);

    const SignedBody& known = signedBody();
    const bool ownKey = keyText.isEmpty();
    const TRecipeSignature check(ownKey ? known.publicKey : QString::fromLatin1(keyText));
    const bool accepted = check.verify(body, signature).isEmpty();
    if (ownKey && accepted && body != known.body) {
        __builtin_trap();
    }
    try {
        const TReceitaRestResult recipe =
            check.read(body, signature, QStringLiteral("BREVANT"), QStringLiteral("10.2.0.1"));
        if (ownKey && recipe.MensagemErroServidor.isEmpty() && body != known.body) {
            __builtin_trap();
        }
    } catch (const std::exception&) {
    }
    return 0;
}
