#pragma once

#include "RecipeSigner.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

// A key that signs recipes, made by the openssl program as a vendor makes it: the private key
// in PEM form in `folder`, and the public key in the form of the setting "RecipePublicKey".
struct RecipeKey {
    QString privateKeyFile;
    QString publicKey;
};

inline RecipeKey makeRecipeKey(const QString& folder, const QString& name)
{
    RecipeKey key;
    QDir().mkpath(folder);
    key.privateKeyFile = folder + u'/' + name + QStringLiteral(".pem");
    const int exitCode =
        QProcess::execute(QStringLiteral("openssl"),
                          {QStringLiteral("genpkey"), QStringLiteral("-algorithm"),
                           QStringLiteral("ed25519"), QStringLiteral("-out"), key.privateKeyFile});
    EXPECT_EQ(exitCode, 0) << "openssl genpkey failed";
    key.publicKey = TRecipeSigner(key.privateKeyFile).publicKey();
    return key;
}
