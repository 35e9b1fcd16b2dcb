#pragma once

#include "ReceitaRestResult.h"

#include <QByteArray>
#include <QString>

// The Ed25519 key that vouches for recipes, and the checks it makes: a recipe's exact bytes
// against the base64 signature served or stored beside them, and the signed recipe against the
// product version asked for. Without a key nothing is checked; a key that cannot be read never
// means "no key": every recipe then fails.
class TRecipeSignature final {
public:
    // `publicKey`: the base64 of the key's 32 bytes, or a PEM public key; empty for none (blanks
    // are a key that cannot be read).
    explicit TRecipeSignature(const QString& publicKey = QString());
    // The key of the setting "RecipePublicKey".
    static TRecipeSignature fromSettings();

    // Whether recipes must carry a valid signature.
    bool isRequired() const { return fRequired; }
    // Empty when no key is required or it can be read; else why not, for the user.
    QString keyProblem() const;
    // Empty when `signature` (base64, blanks around it allowed) is the key's signature of
    // exactly `body`; else why not, for the user.
    QString verify(const QByteArray& body, const QByteArray& signature) const;
    // The recipe of a signed body (see readRecipeJson), when `signature` holds for it and it is
    // the recipe of `productId` and `version` (letter case ignored, as the store looks recipes
    // up); else a result with only the reason. The body and signature travel with the recipe.
    TReceitaRestResult read(const QByteArray& body, const QByteArray& signature,
                            const QString& productId, const QString& version) const;
    // A recipe of the local store rebuilt from its own stored body, when its stored signature
    // holds; else a result with only the reason, so that a changed row cannot slip through.
    TReceitaRestResult readStored(const TReceitaRestResult& stored, const QString& productId,
                                  const QString& version) const;

private:
    // The recipe of a body whose signature holds, checked against the version asked for.
    static TReceitaRestResult readVerified(const QByteArray& body, const QByteArray& signature,
                                           const QString& productId, const QString& version);

    bool fRequired = false;
    // The key's 32 bytes; empty when the configured key cannot be read.
    QByteArray fKey;
};
