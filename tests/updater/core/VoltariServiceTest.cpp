#include "core/VoltariService.h"

#include "SplashRecorder.h"
#include "UpdateInstallation.h"
#include "Waiting.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>

namespace {

using namespace std::chrono_literals;

using UpdateService = UpdateInstallation;

TEST_F(UpdateService, AFullRunLaysOutTheVersionAndStartsTheClientFromIt)
{
    startService();
    const auto service = makeService();
    const SplashRecorder splash;
    const TRetornoExecucao outcome = service->updateRepository(QStringLiteral("EMPRESA1"));
    EXPECT_EQ(outcome.TipoExecucao(), TTPExecucao::tpeOk);
    EXPECT_EQ(outcome.Mensagem(), QString());
    const QStringList serviceLines = splash.lines.filter(
        QRegularExpression(QStringLiteral("^(buscando|guardando|expandiendo)")));
    EXPECT_EQ(serviceLines,
              (QStringList{QStringLiteral("buscando ingresos en oracle|new|0|0"),
                           QStringLiteral("buscando recetas en el solvane para: BREVANT|new|0|0"),
                           QStringLiteral("guardando recetas en base local|new|0|0"),
                           QStringLiteral("expandiendo versión BREVANT ") + empresaVersion +
                               QStringLiteral("|new|0|0")}));

    const QString folder = versionFolder();
    // The folder laid out is marked as used at once (Voltari.ultimouso).
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("Voltari.ultimouso"), QStringLiteral("brevant.exe"),
                           QStringLiteral("core.dll"), QStringLiteral("readme.txt")}));
    EXPECT_EQ(readTestFile(folder + QStringLiteral("/core.dll")), "core library");
    ASSERT_TRUE(storedRecipe().has_value());
    EXPECT_EQ(storedRecipe()->artefatos.size(), 3);

    const QString parameters = QStringLiteral("/LOGONDATABASE=STANDIN /SCHEMA=EMPRESA1 ") +
                               launchToken + QStringLiteral(" /MONITOR");
    EXPECT_EQ(service->ExecuteBrevant(parameters), QString());
    const QString report = QString::fromUtf8(readTestFile(fReport));
    // The working folder as Qt gives it; PATH's first entry in the system's own form.
    EXPECT_TRUE(report.startsWith(
        QStringLiteral("param=/LOGONDATABASE=STANDIN\nparam=/SCHEMA=EMPRESA1\nparam=") +
        launchToken + QStringLiteral("\nparam=/MONITOR\ncwd=") +
        QDir::fromNativeSeparators(folder) + QStringLiteral("\npath=") +
        QDir::toNativeSeparators(folder + u'/') + QDir::listSeparator()))
        << report.toStdString();
    EXPECT_EQ(fBoxes, QStringList());
}

TEST_F(UpdateService, ARunningClientStopsTheRunBeforeAnyOtherWork)
{
    const RunningProgram client(VOLTARI_STANDIN_PATH, {},
                                {"BREVANT_STANDIN_NO_WINDOW=1", "BREVANT_STANDIN_REPORT="});
    ASSERT_TRUE(waitUntil([&] { return fInstances.InstanceCount() == 1; }, 20s));
    startService();
    const SplashRecorder splash;
    const TRetornoExecucao outcome = run();
    EXPECT_EQ(outcome.TipoExecucao(), TTPExecucao::tpeEmExecucao);
    EXPECT_EQ(
        outcome.Mensagem(),
        QStringLiteral("No se puede actualizar archivos, cierre el Brevant y vuelva a intentarlo"));
    EXPECT_EQ(splash.lines, QStringList());
    EXPECT_EQ(fServer.requestCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(versionFolder()));
}

TEST_F(UpdateService, TidyingThatCannotBeDoneIsOnlySaid)
{
    startService();
    const auto service = makeService();
    ASSERT_EQ(service->updateRepository(QStringLiteral("EMPRESA1")).TipoExecucao(),
              TTPExecucao::tpeOk);
    const QString older = fRoot + QStringLiteral("boot/10.1.0.1");
    writeTestFile(older + QStringLiteral("/brevant.exe"), "client");
    qputenv("VOLTARI_VERSIONS_TO_KEEP", "1");
    const QString storeFile = fRoot + QStringLiteral("boot/shared/Voltari.db3");
    const QString holderName = QStringLiteral("another-program");
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holderName);
        holder.setDatabaseName(storeFile);
        ASSERT_TRUE(holder.open());
        ASSERT_TRUE(QSqlQuery(holder).exec(QStringLiteral("BEGIN EXCLUSIVE")));
        const SplashRecorder splash;
        service->cleanUpInstallation();
        EXPECT_EQ(splash.textsStartingWith(QStringLiteral("limpieza")),
                  QStringList{QStringLiteral("limpieza no realizada: La base local \"") +
                              QDir::toNativeSeparators(storeFile) +
                              QStringLiteral("\" está en uso por otro programa. Ciérrelo y vuelva "
                                             "a intentarlo.")});
        EXPECT_TRUE(QFileInfo::exists(older));
        holder.close();
    }
    QSqlDatabase::removeDatabase(holderName);
    EXPECT_EQ(fBoxes, QStringList());
}

TEST_F(UpdateService, WithTheServiceDownTheStoredRecipeAndTheRepositoryServe)
{
    startService();
    ASSERT_EQ(run().TipoExecucao(), TTPExecucao::tpeOk);
    QDir(versionFolder()).removeRecursively();

    serviceDown();
    const SplashRecorder splash;
    const TRetornoExecucao offline = run();
    EXPECT_EQ(offline.TipoExecucao(), TTPExecucao::tpeOk);
    EXPECT_EQ(offline.Mensagem(), QString());
    EXPECT_EQ(splash.textsStartingWith(QStringLiteral("¡¡")),
              QStringList{QStringLiteral("¡¡Imposible Bajar Recetas!!")});
    EXPECT_EQ(splash.textsStartingWith(QStringLiteral("buscando recetas locales")).size(), 1);
    EXPECT_EQ(readTestFile(versionFolder() + QStringLiteral("/readme.txt")), "read me");

    // An artefact that is gone cannot be fetched while the service is down.
    QFile::remove(fRoot + QStringLiteral("repository/APP/readme.txt"));
    const TRetornoExecucao missing = run();
    EXPECT_EQ(missing.TipoExecucao(), TTPExecucao::tpeCorrompido);
    EXPECT_TRUE(missing.Mensagem().contains(QStringLiteral("  readme *SHA1 ERROR!\r\n")))
        << missing.Mensagem().toStdString();
}

// Whoever may write the repository changes a library and leaves its companion as the release
// wrote it.
void tamper(const QString& root)
{
    writeTestFile(root + QStringLiteral("repository/APP/lib/core.dll"), "planted library");
}

TEST_F(UpdateService, ATamperedRepositoryFileIsFetchedAgainInsteadOfLaidOut)
{
    startService();
    ASSERT_EQ(run().TipoExecucao(), TTPExecucao::tpeOk);
    const QByteArray companion =
        readTestFile(fRoot + QStringLiteral("repository/APP/lib/core.dll.sha1"));
    tamper(fRoot);
    const int requests = fServer.requestCount();

    const TRetornoExecucao outcome = run();
    EXPECT_EQ(outcome.TipoExecucao(), TTPExecucao::tpeOk) << outcome.Mensagem().toStdString();
    EXPECT_EQ(readTestFile(versionFolder() + QStringLiteral("/core.dll")), "core library");
    EXPECT_EQ(readTestFile(fRoot + QStringLiteral("repository/APP/lib/core.dll")), "core library");
    EXPECT_EQ(readTestFile(fRoot + QStringLiteral("repository/APP/lib/core.dll.sha1")), companion);
    // The recipe, then the library alone.
    EXPECT_EQ(fServer.requestCount(), requests + 2);
}

TEST_F(UpdateService, ATamperedFileThatCannotBeFetchedAgainFailsTheRun)
{
    startService();
    ASSERT_EQ(run().TipoExecucao(), TTPExecucao::tpeOk);
    tamper(fRoot);
    QFile::remove(versionFolder() + QStringLiteral("/core.dll"));
    serviceDown();

    const TRetornoExecucao outcome = run();
    EXPECT_EQ(outcome.TipoExecucao(), TTPExecucao::tpeCorrompido);
    EXPECT_EQ(outcome.Mensagem(),
              QStringLiteral("No es posible descargar correctamente los siguientes artefactos:"
                             "\r\n\r\n  core *SHA1 ERROR!\r\n\r\nIntente de nuevo, si persiste "
                             "el error, póngase en contacto con el soporte."));
    EXPECT_FALSE(QFileInfo::exists(versionFolder() + QStringLiteral("/core.dll")));
    EXPECT_FALSE(QFileInfo::exists(fRoot + QStringLiteral("repository/APP/lib/core.dll.sha1")));
}

// The stored rows are checked as a recipe from the service is: an artefact whose SHA-1 was
// emptied would otherwise take whatever bytes come.
TEST_F(UpdateService, AStoredArtefactWithoutAWellFormedDigestFailsThatArtefact)
{
    startService();
    ASSERT_EQ(run().TipoExecucao(), TTPExecucao::tpeOk);
    QDir(versionFolder()).removeRecursively();
    const QString connection = QStringLiteral("emptying");
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(fRoot + QStringLiteral("boot/shared/Voltari.db3"));
        ASSERT_TRUE(database.open());
        QSqlQuery query(database);
        ASSERT_TRUE(
            query.exec(QStringLiteral("UPDATE Artefato SET sha1 = '' WHERE nome = 'readme'")));
        ASSERT_EQ(query.numRowsAffected(), 1);
    }
    QSqlDatabase::removeDatabase(connection);

    serviceDown();
    const TRetornoExecucao outcome = run();
    EXPECT_EQ(outcome.TipoExecucao(), TTPExecucao::tpeCorrompido);
    EXPECT_TRUE(outcome.Mensagem().contains(
        QStringLiteral("\r\n  readme *SHA1 ERROR! (la receta no trae un SHA-1 válido)\r\n")))
        << outcome.Mensagem().toStdString();
    EXPECT_FALSE(QFileInfo::exists(versionFolder() + QStringLiteral("/readme.txt")));
}

TEST_F(UpdateService, WithoutARecipeAnywhereTheRunSaysSo)
{
    serviceDown();
    const TRetornoExecucao outcome = run();
    EXPECT_EQ(outcome.TipoExecucao(), TTPExecucao::tpeSemReceita);
    // The line after says why the service gave none.
    const QString message = outcome.Mensagem();
    EXPECT_TRUE(message.startsWith(
        QStringLiteral("¡¡Receta no encotrada para 'BREVANT/EMPRESA1'!!\r\n"
                       "No hay recetas Locales y en Solvane, para la versión: ") +
        empresaVersion +
        QStringLiteral("\r\nNo es possible conectar al servicio: http://127.0.0.1:")))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral("/receita/BREVANT/") + empresaVersion))
        << message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(versionFolder()));
}

TEST_F(UpdateService, ARecipeIsStoredOnlyWhenItCameWithoutErrorAndWithArtefacts)
{
    struct Case {
        const char* name;
        std::function<void(LocalHttpServer&)> answer;
    };
    const std::vector<Case> cases{
        {"server error",
         [](LocalHttpServer& server) {
             server.beforeRouting([](const httplib::Request&, httplib::Response& res) {
                 res.status = 500;
                 return httplib::Server::HandlerResponse::Handled;
             });
         }},
        {"recipe without artefacts",
         [&](LocalHttpServer&) {
             const QString empty = fRoot + QStringLiteral("../empty-release");
             QDir().mkpath(empty);
             QDir(fSite).removeRecursively();
             publish(empty);
         }},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        LocalHttpServer server;
        item.answer(server);
        server.routes().set_mount_point("/platform-api/rest", fSite.toStdString());
        server.start();
        useService(QString::fromStdString(server.baseUrl()));
        EXPECT_EQ(run().TipoExecucao(), TTPExecucao::tpeSemReceita);
        EXPECT_FALSE(storedRecipe().has_value());
    }
}

TEST_F(UpdateService, ArtefactsThatFailTheirCheckAreListedAndTheStoreIsLetGo)
{
    for (const QString& file :
         {QStringLiteral("APP/brevant.exe"), QStringLiteral("APP/readme.txt")}) {
        QFile site(fSite + QStringLiteral("/file/download/") + file);
        ASSERT_TRUE(site.open(QIODevice::ReadWrite));
        site.write("X");
    }
    startService();
    const auto service = makeService();
    const TRetornoExecucao outcome = service->updateRepository(QStringLiteral("EMPRESA1"));
    EXPECT_EQ(outcome.TipoExecucao(), TTPExecucao::tpeCorrompido);
    EXPECT_EQ(outcome.Mensagem(),
              QStringLiteral("No es posible descargar correctamente los siguientes artefactos:"
                             "\r\n\r\n  brevant *SHA1 ERROR!\r\n  readme *SHA1 ERROR!\r\n\r\n"
                             "Intente de nuevo, si persiste el error, póngase en contacto con el "
                             "soporte."));
    EXPECT_EQ(QDir(versionFolder()).entryList(QDir::Files), QStringList());

    // The recipe was saved; the service, still alive, must not hold the store any longer.
    TVoltariSQLite store(nullptr, fRoot + QStringLiteral("boot/shared/Voltari.db3"));
    const TSQLOracleConnection saved = [&] {
        TSQLOracleConnection connection{0,
                                        QStringLiteral("STANDIN"),
                                        QStringLiteral("EMPRESA1"),
                                        QStringLiteral("http://127.0.0.1"),
                                        9090,
                                        TTipoConfiguracao::tpManual};
        store.AddOracleConnection(connection);
        return connection;
    }();
    EXPECT_GT(saved.ID, 0);
    EXPECT_TRUE(store.getReceitaFromSQLite(QStringLiteral("BREVANT"), empresaVersion).has_value());
}

TEST_F(UpdateService, AStoredRecipeWithoutArtefactsIsReportedWithItsTextForm)
{
    TReceitaRestResult empty;
    empty.receita.produtoID = QStringLiteral("BREVANT");
    empty.receita.versaoProduto = empresaVersion;
    empty.receita.schemaName = QStringLiteral("EMPRESA1");
    {
        TVoltariSQLite store(nullptr, fRoot + QStringLiteral("boot/shared/Voltari.db3"));
        ASSERT_TRUE(store.AddReceita(empty));
    }
    serviceDown();
    const SplashRecorder splash;
    const TRetornoExecucao outcome = run();
    EXPECT_EQ(outcome.TipoExecucao(), TTPExecucao::tpeSemArtefatos);
    EXPECT_EQ(outcome.Mensagem(),
              QStringLiteral("No hay artefactos para esta receta:\r\n\r\n") + empty.toString());
    EXPECT_EQ(splash.textsStartingWith(QStringLiteral("¡¡")),
              (QStringList{QStringLiteral("¡¡Imposible Bajar Recetas!!"),
                           QStringLiteral("¡¡Receta sin Artefactos!!")}));
}

// The published recipe of EMPRESA1's version, changed by `edit` as a hostile site would.
void editPublishedRecipe(const QString& site, const std::function<void(QJsonObject&)>& edit)
{
    const QString file = site + QStringLiteral("/voltariinterno/receita/BREVANT/") + empresaVersion;
    QJsonObject recipe = QJsonDocument::fromJson(readTestFile(file)).object();
    edit(recipe);
    writeTestFile(file, QJsonDocument(recipe).toJson());
}

struct HostileVersionCase {
    const char* name;
    const char* version;
};

class HostileVersionName : public UpdateInstallation,
                           public testing::WithParamInterface<HostileVersionCase> {};

TEST_P(HostileVersionName, RefusesTheRecipeBeforeAnythingIsWritten)
{
    const QString version = QString::fromUtf8(GetParam().version);
    editPublishedRecipe(
        fSite, [&](QJsonObject& recipe) { recipe[QStringLiteral("versaoProduto")] = version; });
    startService();
    const TRetornoExecucao outcome = run();
    EXPECT_EQ(outcome.TipoExecucao(), TTPExecucao::tpeSemReceita);
    EXPECT_EQ(outcome.Mensagem(),
              QStringLiteral("¡¡Receta no encotrada para 'BREVANT/EMPRESA1'!!\r\n"
                             "La receta trae un nombre de versión no válido: '") +
                  version + QStringLiteral("'"));
    EXPECT_EQ(fServer.requestCount(), 1);
    EXPECT_EQ(QDir(fRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("boot"), QStringLiteral("repository")}));
    EXPECT_EQ(
        QDir(fRoot + QStringLiteral("boot")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("shared")});
    EXPECT_EQ(QDir(fRoot + QStringLiteral("repository"))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList());
    EXPECT_FALSE(storedRecipe().has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileVersionName,
    testing::Values(HostileVersionCase{"Empty", ""}, HostileVersionCase{"Dot", "."},
                    HostileVersionCase{"Parent", ".."},
                    HostileVersionCase{"OnlyDotsAndBlanks", ". ."},
                    HostileVersionCase{"Slash", "10.2/../../x"},
                    HostileVersionCase{"Backslash", "..\\..\\x"}, HostileVersionCase{"Drive", "C:"},
                    HostileVersionCase{"DriveFolder", "C:x"}, HostileVersionCase{"Device", "Nul"},
                    HostileVersionCase{"TrailingDot", "10.2."},
                    HostileVersionCase{"TrailingBlank", "10.2 "}),
    [](const testing::TestParamInfo<HostileVersionCase>& info) { return info.param.name; });

struct HostileArtefactCase {
    const char* name;
    const char* nome;
    const char* extensao;
};

class HostileArtefactName : public UpdateInstallation,
                            public testing::WithParamInterface<HostileArtefactCase> {};

// The library's name in the version folder is hostile; it fails like a digest error.
TEST_P(HostileArtefactName, FailsThatArtefactVisibly)
{
    const QString nome = QString::fromUtf8(GetParam().nome);
    editPublishedRecipe(fSite, [&](QJsonObject& recipe) {
        QJsonArray artefacts = recipe[QStringLiteral("artefatos")].toArray();
        for (qsizetype i = 0; i < artefacts.size(); ++i) {
            QJsonObject artefact = artefacts[i].toObject();
            if (artefact[QStringLiteral("nome")] == QStringLiteral("core")) {
                artefact[QStringLiteral("nome")] = nome;
                artefact[QStringLiteral("extensao")] = QString::fromUtf8(GetParam().extensao);
                artefacts[i] = artefact;
            }
        }
        recipe[QStringLiteral("artefatos")] = artefacts;
    });
    startService();
    const TRetornoExecucao outcome = run();
    EXPECT_EQ(outcome.TipoExecucao(), TTPExecucao::tpeCorrompido);
    EXPECT_EQ(outcome.Mensagem(),
              QStringLiteral("No es posible descargar correctamente los siguientes artefactos:"
                             "\r\n\r\n  ") +
                  nome +
                  QStringLiteral(" *SHA1 ERROR!\r\n\r\nIntente de nuevo, si persiste el error, "
                                 "póngase en contacto con el soporte."));
    EXPECT_EQ(QDir(versionFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList());
    EXPECT_EQ(QDir(fRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("boot"), QStringLiteral("repository")}));
    EXPECT_EQ(
        QDir(fRoot + QStringLiteral("boot"))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
        (QStringList{empresaVersion, QStringLiteral("shared"), QStringLiteral("voltari.lock")}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileArtefactName,
    testing::Values(HostileArtefactCase{"ParentAsName", "..", ""},
                    HostileArtefactCase{"IntoTheRoot", "../../Brevant", "exe"},
                    HostileArtefactCase{"ExtensionLeavesTheFolder", "core", "/../../core"},
                    HostileArtefactCase{"Absolute", "/tmp/core", "dll"},
                    HostileArtefactCase{"Drive", "C:core", "dll"},
                    HostileArtefactCase{"BackslashParent", "..\\..\\core", "dll"},
                    HostileArtefactCase{"Device", "CON", "dll"},
                    HostileArtefactCase{"DeviceSuperscript", "lpt\u00b2", "dll"},
                    HostileArtefactCase{"TrailingDot", "core", "dll."},
                    HostileArtefactCase{"TrailingBlank", "core", "dll "}),
    [](const testing::TestParamInfo<HostileArtefactCase>& info) { return info.param.name; });

TEST(UpdateOutcome, MessagesFillTheirPlaceholdersInOrder)
{
    struct Case {
        TTPExecucao outcome;
        QStringList values;
        QString message;
    };
    const std::vector<Case> cases{
        {TTPExecucao::tpeOk, {}, QString()},
        {TTPExecucao::tpeSemConexao,
         {QStringLiteral("http://127.0.0.1:1/")},
         QStringLiteral("No hay conexión con el servidor Solvane en:\r\n\r\nhttp://127.0.0.1:1/")},
        {TTPExecucao::tpeSemReceita,
         {QStringLiteral("BREVANT"), QStringLiteral("E%s1"), QStringLiteral("100% listo")},
         QStringLiteral("¡¡Receta no encotrada para 'BREVANT/E%s1'!!\r\n100% listo")},
        {TTPExecucao::tpeReloadApp, {}, QString()},
    };
    for (const Case& item : cases) {
        TRetornoExecucao result;
        EXPECT_EQ(result.setMensagem(item.outcome, item.values).Mensagem(), item.message);
        EXPECT_EQ(result.TipoExecucao(), item.outcome);
    }

    TRetornoExecucao local;
    local.setMensagem(TTPExecucao::tpeEmExecucao).setMensagem(TTPExecucao::tpeModoLocal);
    EXPECT_EQ(local.TipoExecucao(), TTPExecucao::tpeModoLocal);
    EXPECT_EQ(
        local.Mensagem(),
        QStringLiteral("No se puede actualizar archivos, cierre el Brevant y vuelva a intentarlo"));
}

TEST(UpdatePath, TheVersionFolderComesFirstOnce)
{
    const QString folder = QStringLiteral("/opt/erp/boot/1.0/");
    const QString separator = QDir::listSeparator();
    qputenv("PATH", "/usr/bin");
    prependToPath(folder);
    EXPECT_EQ(qEnvironmentVariable("PATH"), folder + separator + QStringLiteral("/usr/bin"));
    prependToPath(folder);
    EXPECT_EQ(qEnvironmentVariable("PATH"), folder + separator + QStringLiteral("/usr/bin"));
}

// Names a Windows disk takes for one file: the run places neither artefact, whatever the
// order in which they would overwrite each other. The readme takes a name that differs from the
// library's only in letter case.
struct CaseOnlyCase {
    const char* name;
    const char* nome;
    const char* extensao;
    const char* fileUri;
    const char* failures;
};

class CaseOnlyNames : public UpdateInstallation,
                      public testing::WithParamInterface<CaseOnlyCase> {};

TEST_P(CaseOnlyNames, FailBothArtefactsAndPlaceNeither)
{
    const CaseOnlyCase& param = GetParam();
    startService();
    const auto service = makeService();
    ASSERT_EQ(service->updateRepository(QStringLiteral("EMPRESA1")).TipoExecucao(),
              TTPExecucao::tpeOk);
    TReceitaRestResult receita = *storedRecipe();
    for (TSQLArtefato& artefato : receita.artefatos) {
        if (artefato.nome == QStringLiteral("readme")) {
            artefato.nome = QString::fromLatin1(param.nome);
            artefato.extensao = QString::fromLatin1(param.extensao);
            artefato.fileUri = QString::fromLatin1(param.fileUri);
        }
    }
    // Laid out from files the repository holds, they are not placed.
    QDir(versionFolder()).removeRecursively();
    QDir().mkpath(versionFolder());
    EXPECT_TRUE(service->makeVersion(receita).isEmpty());
    EXPECT_EQ(QDir(versionFolder()).entryList(QDir::Files),
              QStringList{QStringLiteral("brevant.exe")});

    editPublishedRecipe(fSite, [&](QJsonObject& recipe) {
        QJsonArray artefacts = recipe[QStringLiteral("artefatos")].toArray();
        for (qsizetype i = 0; i < artefacts.size(); ++i) {
            QJsonObject artefact = artefacts[i].toObject();
            if (artefact[QStringLiteral("nome")] == QStringLiteral("readme")) {
                artefact[QStringLiteral("nome")] = QString::fromLatin1(param.nome);
                artefact[QStringLiteral("extensao")] = QString::fromLatin1(param.extensao);
                artefact[QStringLiteral("fileUri")] = QString::fromLatin1(param.fileUri);
                artefacts[i] = artefact;
            }
        }
        recipe[QStringLiteral("artefatos")] = artefacts;
    });
    QDir(versionFolder()).removeRecursively();
    const TRetornoExecucao outcome = run();
    EXPECT_EQ(outcome.TipoExecucao(), TTPExecucao::tpeCorrompido);
    EXPECT_EQ(outcome.Mensagem(),
              QStringLiteral("No es posible descargar correctamente los siguientes artefactos:"
                             "\r\n\r\n") +
                  QString::fromLatin1(param.failures) +
                  QStringLiteral("\r\nIntente de nuevo, si persiste el error, póngase en "
                                 "contacto con el soporte."));
    EXPECT_EQ(QDir(versionFolder()).entryList(QDir::Files), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaseOnlyNames,
    testing::Values(CaseOnlyCase{"VersionFolderName", "CORE", "dll", "APP/readme.txt",
                                 "  core *SHA1 ERROR!\r\n  CORE *SHA1 ERROR!\r\n"},
                    CaseOnlyCase{"RepositoryPath", "readme", "txt", "APP/LIB/core.dll",
                                 "  core *SHA1 ERROR!\r\n  readme *SHA1 ERROR!\r\n"}),
    [](const testing::TestParamInfo<CaseOnlyCase>& info) { return info.param.name; });

} // namespace
