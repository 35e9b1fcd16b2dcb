#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

struct evp_pkey_st;

// Signs recipes with an Ed25519 private key kept in a PEM file (PKCS#8, as
// "openssl genpkey -algorithm ed25519" writes it).
class TRecipeSigner final {
public:
    // Raises std::runtime_error when the file cannot be read or holds no Ed25519 private key.
    explicit TRecipeSigner(const QString& privateKeyFile);
    ~TRecipeSigner();
    TRecipeSigner(const TRecipeSigner&) = delete;
    TRecipeSigner& operator=(const TRecipeSigner&) = delete;

    // The base64 of the 64-byte signature of exactly `body`, as the .sig file holds it.
    QByteArray sign(const QByteArray& body) const;
    // The matching public key as the updater's setting "RecipePublicKey" takes it: the base64
    // of its 32 bytes.
    QString publicKey() const;

private:
    struct KeyFree {
        void operator()(evp_pkey_st* key) const;
    };
    std::unique_ptr<evp_pkey_st, KeyFree> fKey;
};
