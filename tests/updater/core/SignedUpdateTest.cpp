#include "RecipeKey.h"
#include "SplashRecorder.h"
#include "UpdateInstallation.h"
#include "shared/RunLog.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <functional>

namespace {

const QString noRecipePrefix =
    QStringLiteral("¡¡Receta no encotrada para 'BREVANT/EMPRESA1'!!\r\n");
const QString storedRefusal = QStringLiteral("La receta guardada no tiene firma válida");

// An installation whose update site signs its recipes with the vendor's key, and an updater
// that is given the matching public key.
class SignedUpdate : public UpdateInstallation {
public:
    QString recipeFile() const
    {
        return fSite + QStringLiteral("/voltariinterno/receita/BREVANT/") + empresaVersion;
    }

    // Publishes the release again, signed with the other key.
    void publishSignedByAnotherKey()
    {
        fSigningKeyFile = fOther.privateKeyFile;
        publish(fRelease);
    }

protected:
    void SetUp() override
    {
        UpdateInstallation::SetUp();
        const QString keys = QString::fromStdString(makeTestFolder("keys").string());
        fVendor = makeRecipeKey(keys, QStringLiteral("vendor"));
        fOther = makeRecipeKey(keys, QStringLiteral("other"));
        fSigningKeyFile = fVendor.privateKeyFile;
        publish(fRelease);
        qputenv("VOLTARI_RECIPE_PUBLIC_KEY", fVendor.publicKey.toLatin1());
        fServer.beforeRouting([this](const httplib::Request& request, httplib::Response&) {
            if (request.path.ends_with(".sig")) {
                ++fSignatureRequests;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
    }

    void TearDown() override
    {
        qunsetenv("VOLTARI_RECIPE_PUBLIC_KEY");
        UpdateInstallation::TearDown();
    }

    // Runs statements on the store file as another program could.
    void changeStore(const QStringList& statements) const
    {
        const QString name = QStringLiteral("tampering");
        {
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            database.setDatabaseName(fRoot + QStringLiteral("boot/shared/Voltari.db3"));
            ASSERT_TRUE(database.open());
            for (const QString& statement : statements) {
                QSqlQuery query(database);
                EXPECT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
                EXPECT_EQ(query.numRowsAffected(), 1) << statement.toStdString();
            }
        }
        QSqlDatabase::removeDatabase(name);
    }

    static QString runLog() { return QString::fromUtf8(readTestFile(TRunLog::filePath())); }

    RecipeKey fVendor;
    RecipeKey fOther;
    std::atomic_int fSignatureRequests{0};
};

TEST_F(SignedUpdate, ASignedRecipeIsLaidOutAndStoredWithItsBytesAndSignature)
{
    startService();
    EXPECT_EQ(run().TipoExecucao(), TTPExecucao::tpeOk);
    EXPECT_EQ(fSignatureRequests.load(), 1);
    EXPECT_EQ(readTestFile(versionFolder() + QStringLiteral("/readme.txt")), "read me");
    const std::optional<TReceitaRestResult> stored = storedRecipe();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->receita.corpo, readTestFile(recipeFile()));
    EXPECT_EQ(stored->receita.assinatura,
              QString::fromLatin1(readTestFile(recipeFile() + QStringLiteral(".sig")).trimmed()));
    EXPECT_EQ(stored->artefatos.size(), 3);
    EXPECT_EQ(stored->artefatos[0].sha256.size(), 64);

    // Offline, the stored recipe serves once its signature held again.
    QDir(versionFolder()).removeRecursively();
    serviceDown();
    EXPECT_EQ(run().TipoExecucao(), TTPExecucao::tpeOk);
    EXPECT_EQ(readTestFile(versionFolder() + QStringLiteral("/readme.txt")), "read me");
    EXPECT_EQ(fBoxes, QStringList());
}

TEST_F(SignedUpdate, WithoutAKeyNoSignatureIsAskedFor)
{
    qunsetenv("VOLTARI_RECIPE_PUBLIC_KEY");
    startService();
    EXPECT_EQ(run().TipoExecucao(), TTPExecucao::tpeOk);
    EXPECT_GT(fServer.requestCount(), 1);
    EXPECT_EQ(fSignatureRequests.load(), 0);
    // Nothing to check a stored recipe against later: the store keeps it as before.
    ASSERT_TRUE(storedRecipe());
    EXPECT_TRUE(storedRecipe()->receita.corpo.isEmpty());
}

struct SiteFault {
    const char* name;
    std::function<void(SignedUpdate&)> apply;
    // What the run log says of the service's recipe.
    QString reason;
};

class RefusedServiceRecipe : public SignedUpdate, public testing::WithParamInterface<SiteFault> {};

TEST_P(RefusedServiceRecipe, GivesWayToTheStoredRecipeOrToNone)
{
    startService();
    ASSERT_EQ(run().TipoExecucao(), TTPExecucao::tpeOk);
    QDir(versionFolder()).removeRecursively();
    GetParam().apply(*this);

    const SplashRecorder splash;
    EXPECT_EQ(run().TipoExecucao(), TTPExecucao::tpeOk);
    EXPECT_EQ(splash.textsStartingWith(QStringLiteral("¡¡")),
              QStringList{QStringLiteral("¡¡Imposible Bajar Recetas!!")});
    EXPECT_EQ(readTestFile(versionFolder() + QStringLiteral("/readme.txt")), "read me");
    QString reason = GetParam().reason;
    reason.replace(QStringLiteral("{url}"),
                   QString::fromStdString(fServer.baseUrl()) +
                       QStringLiteral("platform-api/rest/voltariinterno/receita/BREVANT/") +
                       empresaVersion);
    EXPECT_TRUE(runLog().contains(QStringLiteral("receta del servicio: ") + reason))
        << runLog().toStdString();

    // Without a stored recipe nothing is laid out.
    ASSERT_TRUE(QFile::remove(fRoot + QStringLiteral("boot/shared/Voltari.db3")));
    QDir(versionFolder()).removeRecursively();
    const TRetornoExecucao none = run();
    EXPECT_EQ(none.TipoExecucao(), TTPExecucao::tpeSemReceita);
    // The box tells why the service's recipe was refused.
    EXPECT_TRUE(none.Mensagem().endsWith(QStringLiteral("para la versión: ") + empresaVersion +
                                         QStringLiteral("\r\n") + reason))
        << none.Mensagem().toStdString();
    EXPECT_FALSE(QFileInfo::exists(versionFolder()));
    EXPECT_FALSE(storedRecipe().has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedServiceRecipe,
    testing::Values(SiteFault{"MissingSignature",
                              [](SignedUpdate& test) {
                                  ASSERT_TRUE(
                                      QFile::remove(test.recipeFile() + QStringLiteral(".sig")));
                              },
                              QStringLiteral("La receta no tiene firma ({url}.sig: HTTP 404)")},
                    SiteFault{"SignedWithAnotherKey",
                              [](SignedUpdate& test) { test.publishSignedByAnotherKey(); },
                              QStringLiteral("La firma de la receta no es válida")},
                    SiteFault{"RecipeChangedAfterSigning",
                              [](SignedUpdate& test) {
                                  QByteArray recipe = readTestFile(test.recipeFile());
                                  recipe.replace("APP/readme.txt", "APP/lib/core.dll");
                                  writeTestFile(test.recipeFile(), recipe);
                              },
                              QStringLiteral("La firma de la receta no es válida")}),
    [](const testing::TestParamInfo<SiteFault>& info) { return info.param.name; });

struct StoreChange {
    const char* name;
    QStringList statements;
    // Empty: the run completes from the recipe's own bytes.
    QString refusal;
};

class TamperedStore : public SignedUpdate, public testing::WithParamInterface<StoreChange> {};

TEST_P(TamperedStore, IsCheckedAgainstTheStoredSignatureWhenUsedOffline)
{
    startService();
    ASSERT_EQ(run().TipoExecucao(), TTPExecucao::tpeOk);
    QDir(versionFolder()).removeRecursively();
    changeStore(GetParam().statements);

    serviceDown();
    const TRetornoExecucao outcome = run();
    if (GetParam().refusal.isEmpty()) {
        EXPECT_EQ(outcome.TipoExecucao(), TTPExecucao::tpeOk) << outcome.Mensagem().toStdString();
        EXPECT_EQ(readTestFile(versionFolder() + QStringLiteral("/readme.txt")), "read me");
        EXPECT_FALSE(QFileInfo::exists(versionFolder() + QStringLiteral("/evil.txt")));
    } else {
        EXPECT_EQ(outcome.TipoExecucao(), TTPExecucao::tpeSemReceita);
        EXPECT_EQ(outcome.Mensagem(), noRecipePrefix + GetParam().refusal);
        EXPECT_FALSE(QFileInfo::exists(versionFolder()));
        EXPECT_TRUE(runLog().contains(QStringLiteral("receta de la base local rechazada: ") +
                                      GetParam().refusal));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TamperedStore,
    testing::Values(
        // Taken from the rows, this artefact would be laid out under another name from a file
        // the service cannot give now.
        StoreChange{"ArtefactRowChanged",
                    {QStringLiteral("UPDATE Artefato SET nome = 'evil', fileUri = 'APP/evil.txt', "
                                    "sha1 = '0000000000000000000000000000000000000000' "
                                    "WHERE nome = 'readme'")},
                    QString()},
        StoreChange{"StoredBodyChanged",
                    {QStringLiteral("UPDATE Receita SET corpo = CAST(replace(CAST(corpo AS TEXT), "
                                    "'APP/readme.txt', 'APP/evil.txt') AS BLOB)")},
                    storedRefusal},
        StoreChange{"SignatureOfAnotherBody",
                    {QStringLiteral("UPDATE Receita SET assinatura = substr(assinatura, 2) || "
                                    "substr(assinatura, 1, 1)")},
                    storedRefusal},
        StoreChange{"StoredByAnUpdaterWithoutSignatures",
                    {QStringLiteral("UPDATE Receita SET corpo = NULL, assinatura = NULL")},
                    storedRefusal}),
    [](const testing::TestParamInfo<StoreChange>& info) { return info.param.name; });

TEST_F(SignedUpdate, AKeyThatCannotBeReadRefusesEveryRecipe)
{
    startService();
    ASSERT_EQ(run().TipoExecucao(), TTPExecucao::tpeOk);
    QDir(versionFolder()).removeRecursively();
    const int signatureRequests = fSignatureRequests.load();

    qputenv("VOLTARI_RECIPE_PUBLIC_KEY", "clave-de-prueba");
    const TRetornoExecucao outcome = run();
    const QString keyRefusal =
        QStringLiteral("La clave pública de recetas (RecipePublicKey) no es válida");
    EXPECT_EQ(outcome.TipoExecucao(), TTPExecucao::tpeSemReceita);
    EXPECT_EQ(outcome.Mensagem(), noRecipePrefix + keyRefusal);
    EXPECT_EQ(fSignatureRequests.load(), signatureRequests);
    EXPECT_TRUE(runLog().contains(QStringLiteral("receta del servicio: ") + keyRefusal));
    EXPECT_FALSE(QFileInfo::exists(versionFolder()));
}

} // namespace
