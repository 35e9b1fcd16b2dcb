#include "tns/ui/SelecaoBase.h"

#include "MessageBoxRecorder.h"
#include "ModalDialogs.h"
#include "OracleStandin.h"
#include "QtPrinting.h"
#include "TestFiles.h"
#include "UnreadableFile.h"
#include "dbconfig/HostConfiguration.h"
#include "dbconfig/OracleSession.h"
#include "dbconfig/ui/FormConfiguraIp.h"
#include "distribution/VoltariSQLite.h"
#include "records/DTPRegistry.h"
#include "shared/widgets/FileDialogs.h"
#include "tns/DefaultTnsFile.h"
#include "tns/ui/FFormTNSEditor.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The test's own profile folder. Not QDir::homePath(): on Windows Qt asks the account for its
// profile, which every test program of the run shares, rather than the sandbox's HOME.
QString profileFolder()
{
    return QDir::fromNativeSeparators(qEnvironmentVariable("HOME"));
}

// The selection dialog against the stand-in database, with the TNS file at its default place
// in the test's own profile.
class Selection : public testing::Test {
protected:
    void SetUp() override
    {
        const std::map<QString, QString> state = useOracleStandin();
        ASSERT_TRUE(state.contains(QStringLiteral("VOLTARI_STANDIN_PORT")))
            << "the stand-in database is not running";
        fPort = state.at(QStringLiteral("VOLTARI_STANDIN_PORT"));
        // The host configuration keeps its records in the installation's local store.
        const QString shared = profileFolder() + QStringLiteral("/erp/boot/shared/");
        QDir().mkpath(shared);
        qputenv("VOLTARI_PATH", shared.toUtf8());
        // Roaming data lives inside the profile, as it does on the users' machines.
        qputenv("XDG_DATA_HOME", (profileFolder() + QStringLiteral("/.local/share")).toUtf8());
    }

    // A TNS file at the default place naming the stand-in under each of these names.
    void writeTns(const QStringList& names) const
    {
        QByteArray text;
        for (const QString& name : names) {
            text += tnsEntry(name, QStringLiteral("erpstandin"));
        }
        writeTestFile(defaultTnsFileName(), text);
    }

    // An entry naming a database of the stand-in's server.
    QByteArray tnsEntry(const QString& name, const QString& database) const
    {
        return QStringLiteral("%1 = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = "
                              "127.0.0.1)(PORT = %2))(CONNECT_DATA = (SERVICE_NAME = %3)))\r\n")
            .arg(name, fPort, database)
            .toUtf8();
    }

    // Runs the selection for STANDIN and EMPRESA1 as the user left it; `act` works on the shown
    // dialog while message boxes are recorded, then confirms it. The record it confirmed.
    static TSQLOracleConnection select(const std::function<void(TfSelecaoBase&)>& act,
                                       MessageBoxRecorder& boxes)
    {
        TSQLOracleConnection R = record(QStringLiteral("STANDIN"), QStringLiteral("EMPRESA1"));
        bool acted = false;
        whenModalShown([&](QWidget* shown) {
            auto* dialog = qobject_cast<TfSelecaoBase*>(shown);
            ASSERT_NE(dialog, nullptr);
            acted = true;
            act(*dialog);
            boxes.texts.clear();
            child<QPushButton>(dialog, "btnOK")->click();
        });
        EXPECT_TRUE(TfSelecaoBase::getDefaultConnection(R, true));
        EXPECT_TRUE(acted);
        EXPECT_EQ(boxes.texts, QStringList()) << "the selection must end without an error";
        return R;
    }

    // Opens the TNS editor from the dialog; `meanwhile` runs while the editor is shown.
    static void throughTheTnsEditor(TfSelecaoBase& dialog, const std::function<void()>& meanwhile)
    {
        whenModalShown([&](QWidget* editor) {
            ASSERT_NE(qobject_cast<TFFormTNSEditor*>(editor), nullptr);
            meanwhile();
            editor->close();
        });
        child<QPushButton>(&dialog, "btnTNSEditor")->click();
    }

    // The shown dialog chose STANDIN and EMPRESA1 and may be confirmed.
    static void expectTheUsualChoice(TfSelecaoBase& dialog)
    {
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(child<QComboBox>(&dialog, "cmbServidor")->currentText(),
                  QStringLiteral("STANDIN"));
        EXPECT_EQ(child<QComboBox>(&dialog, "cmbSchemas")->currentText(),
                  QStringLiteral("EMPRESA1"));
        EXPECT_EQ(child<QLabel>(&dialog, "lbVers")->text(), QStringLiteral("10.2.0.1"));
        EXPECT_TRUE(child<QPushButton>(&dialog, "btnOK")->isEnabled());
    }

    static void choose(TfSelecaoBase& dialog, const char* list, const QString& item)
    {
        auto* combo = child<QComboBox>(&dialog, list);
        combo->setCurrentIndex(combo->findText(item));
    }

    static TSQLOracleConnection record(const QString& logonDatabase, const QString& schema)
    {
        TSQLOracleConnection R;
        R.logonDatabase = logonDatabase;
        R.schema = schema;
        return R;
    }

    template <typename Widget> static Widget* child(QWidget* dialog, const char* name)
    {
        auto* found = dialog->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    static QStringList logMessages(TfSelecaoBase& dialog)
    {
        QStringList messages;
        const QString text = child<QPlainTextEdit>(&dialog, "MemoLog")->toPlainText();
        for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
            messages << line.section(QStringLiteral(" - "), 1);
        }
        return messages;
    }

    QString fPort;
};

TEST_F(Selection, ASingleEntryIsChosenByItselfAndItsSchemasAndVersionFollow)
{
    writeTns({QStringLiteral("STANDIN")});
    TDTPRegistry::setBaseDados(QStringLiteral("EMPRESA1"));
    TfSelecaoBase dialog;
    dialog.initFromConnection(TSQLOracleConnection());

    auto* servers = child<QComboBox>(&dialog, "cmbServidor");
    auto* schemas = child<QComboBox>(&dialog, "cmbSchemas");
    EXPECT_EQ(servers->currentText(), QStringLiteral("STANDIN"));
    EXPECT_EQ(child<QLabel>(&dialog, "lbInstanciaAtual")->text(), QStringLiteral("STANDIN"));
    EXPECT_TRUE(schemas->isEnabled());
    EXPECT_GE(schemas->findText(QStringLiteral("ERP01")), 0);
    EXPECT_EQ(schemas->currentText(), QStringLiteral("EMPRESA1"));
    EXPECT_EQ(child<QLabel>(&dialog, "lbVers")->text(), QStringLiteral("10.2.0.1"));
    EXPECT_TRUE(child<QPushButton>(&dialog, "btnOK")->isEnabled());
    EXPECT_EQ(dialog.errorMark(servers), QString());

    const QString path = QDir::toNativeSeparators(defaultTnsFileName());
    const QStringList log = logMessages(dialog);
    EXPECT_EQ(
        log.mid(0, 5),
        (QStringList{QStringLiteral("First Time User tnsFileName Set To=") + path,
                     QStringLiteral("Oracle Home is Valid!"), QStringLiteral("LogonDatabase="),
                     QStringLiteral("Schema=EMPRESA1"), QStringLiteral("LoadTNSFile...")}));
    EXPECT_TRUE(log.contains(QStringLiteral("cmbServidor.ItemIndex Set Automatically")));
    EXPECT_EQ(log.last(), QStringLiteral("Loaded!"));
    EXPECT_EQ(TDTPRegistry::getTnsNamesFilePath(), path);
}

// The preparation reads the chosen schema's version once, and Ok hands over the logon it read
// it through, still open, for the update to go on with.
TEST_F(Selection, ThePreparationReadsTheVersionOnceAndOkHandsOverItsLogon)
{
    writeTns({QStringLiteral("STANDIN")});
    TSQLOracleConnection R = record(QStringLiteral("STANDIN"), QStringLiteral("EMPRESA1"));
    std::shared_ptr<TOracleSession> session;
    whenModalShown([](QWidget* shown) { child<QPushButton>(shown, "btnOK")->click(); });
    ASSERT_TRUE(TfSelecaoBase::getDefaultConnection(R, true, &session));
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(session->connected());

    QSqlQuery query(session->database());
    ASSERT_TRUE(query.exec(QStringLiteral("select pg_backend_pid()")) && query.next());
    const QByteArray backend = '[' + QByteArray::number(query.value(0).toLongLong()) + ']';
    QFile log(oracleStandinState().at(QStringLiteral("VOLTARI_STANDIN_LOG")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    qsizetype versionReads = 0;
    for (const QByteArray& line : log.readAll().split('\n')) {
        if (line.startsWith(backend) && line.contains("CFGGERA.CVERSCFG")) {
            ++versionReads;
        }
    }
    EXPECT_EQ(versionReads, 1);
}

TEST_F(Selection, WithSeveralEntriesAndNothingRememberedNothingIsChosen)
{
    writeTns({QStringLiteral("STANDIN"), QStringLiteral("OTRA")});
    TfSelecaoBase dialog;
    dialog.initFromConnection(TSQLOracleConnection());

    auto* servers = child<QComboBox>(&dialog, "cmbServidor");
    auto* schemas = child<QComboBox>(&dialog, "cmbSchemas");
    EXPECT_EQ(servers->currentIndex(), -1);
    EXPECT_EQ(servers->count(), 2);
    EXPECT_EQ(schemas->count(), 0);
    EXPECT_FALSE(schemas->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&dialog, "btnOK")->isEnabled());
    EXPECT_EQ(child<QLabel>(&dialog, "lbVers")->text(), QStringLiteral("1.0.5.169"));
    EXPECT_EQ(dialog.errorMark(servers),
              QStringLiteral("Seleccione la instancia Oracle a ser inicializada"));
    EXPECT_EQ(dialog.errorMark(schemas), QStringLiteral("Seleccione una base de datos!"));
    EXPECT_EQ(dialog.lastBalloon().text, QStringLiteral("Seleccione una base de datos!"));
    EXPECT_EQ(dialog.lastBalloon().control, schemas);
}

TEST_F(Selection, ARememberedSchemaThatIsMissingReadsAsErrors)
{
    writeTns({QStringLiteral("STANDIN")});
    TfSelecaoBase dialog;
    dialog.initFromConnection(record(QStringLiteral("STANDIN"), QStringLiteral("NOEXISTE")));

    auto* version = child<QLabel>(&dialog, "lbVers");
    EXPECT_EQ(child<QComboBox>(&dialog, "cmbSchemas")->currentIndex(), -1);
    EXPECT_EQ(version->text(), QStringLiteral("BASE CON ERRORES!"));
    EXPECT_FALSE(child<QPushButton>(&dialog, "btnOK")->isEnabled());
    EXPECT_EQ(dialog.lastBalloon().text, QStringLiteral("BASE CON ERRORES!"));
    EXPECT_EQ(dialog.lastBalloon().control, version);
}

TEST_F(Selection, OfNamesThatDifferInCaseTheLaterOneIsChosen)
{
    writeTns({QStringLiteral("standin"), QStringLiteral("STANDIN"), QStringLiteral("OTRA")});
    TfSelecaoBase dialog;
    dialog.initFromConnection(record(QStringLiteral("Standin"), QStringLiteral("ERP01")));
    EXPECT_EQ(child<QComboBox>(&dialog, "cmbServidor")->currentIndex(), 1);
    EXPECT_EQ(child<QLabel>(&dialog, "lbVers")->text(), QStringLiteral("1.0.5.169"));
}

TEST_F(Selection, FilesThatCannotServeAreReportedEachInItsWay)
{
    // Outside the profile: only the log says why.
    const QString outside = QStringLiteral("/opt/oracle/network/admin/TNSNAMES.ORA");
    TDTPRegistry::setTnsNamesFilePath(outside);
    {
        const MessageBoxRecorder boxes;
        TfSelecaoBase dialog;
        dialog.initFromConnection(TSQLOracleConnection());
        EXPECT_TRUE(logMessages(dialog).contains(QStringLiteral("Invalid TNS Path : ") + outside));
        EXPECT_EQ(child<QComboBox>(&dialog, "cmbServidor")->count(), 0);
        EXPECT_FALSE(child<QComboBox>(&dialog, "cmbSchemas")->isEnabled());
        EXPECT_EQ(boxes.texts, QStringList());
    }

    // Without entries: the warning, and a server list that cannot be used.
    TDTPRegistry::setTnsNamesFilePath(QString());
    writeTestFile(defaultTnsFileName(), "# nothing here\r\n");
    {
        const MessageBoxRecorder boxes;
        TfSelecaoBase dialog;
        dialog.initFromConnection(TSQLOracleConnection());
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral(
                                   "Archivo TNSNAMES.ORA dañado.\r\nCorrija el archivo y vuelva a "
                                   "intentarlo.")});
        EXPECT_FALSE(child<QComboBox>(&dialog, "cmbServidor")->isEnabled());
        EXPECT_FALSE(child<QComboBox>(&dialog, "cmbSchemas")->isEnabled());
        EXPECT_FALSE(child<QPushButton>(&dialog, "btnOK")->isEnabled());
    }

    // Damaged: the dialog is not shown at all.
    writeTestFile(defaultTnsFileName(), "STANDIN = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)\r\n");
    TSQLOracleConnection R;
    try {
        TfSelecaoBase::getDefaultConnection(R, true);
        ADD_FAILURE() << "a damaged file must raise";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Archivo TNSNAMES.ORA dañado o corrompido.");
    }
}

TEST_F(Selection, ALocalStoreHeldByAnotherProgramIsNamedAndNotTakenForADamagedTnsFile)
{
    writeTns({QStringLiteral("STANDIN")});
    const QString store = THostConfiguration::storeFileName();
    // The store of an installation that ran before.
    TVoltariSQLite(nullptr, store);
    const QString holder = QStringLiteral("other-program");
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holder);
        other.setDatabaseName(store);
        ASSERT_TRUE(other.open());
        // A program that keeps the whole file to itself: readers of the write-ahead log wait for
        // no writer, but nobody reads past this.
        ASSERT_TRUE(QSqlQuery(other).exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")));
        ASSERT_TRUE(QSqlQuery(other).exec(QStringLiteral("BEGIN EXCLUSIVE")));

        TSQLOracleConnection R = record(QStringLiteral("STANDIN"), QStringLiteral("EMPRESA1"));
        try {
            TfSelecaoBase::getDefaultConnection(R, true);
            ADD_FAILURE() << "a store held by another program must raise";
        } catch (const std::exception& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()),
                      QStringLiteral("La base local \"") + store +
                          QStringLiteral("\" está en uso por otro programa. Ciérrelo y vuelva a "
                                         "intentarlo."));
        }
        other.close();
    }
    QSqlDatabase::removeDatabase(holder);
}

TEST_F(Selection, ALocalStoreThatCannotBeOpenedIsNamedAndNotTakenForADamagedTnsFile)
{
    writeTns({QStringLiteral("STANDIN")});
    const QString store = THostConfiguration::storeFileName();
    // A folder where the store's file should be: SQLite cannot open it.
    ASSERT_TRUE(QDir().mkpath(store));
    TSQLOracleConnection R = record(QStringLiteral("STANDIN"), QStringLiteral("EMPRESA1"));
    try {
        TfSelecaoBase::getDefaultConnection(R, true);
        ADD_FAILURE() << "a store that cannot be opened must raise";
    } catch (const std::exception& error) {
        const QString text = QString::fromUtf8(error.what());
        EXPECT_TRUE(text.startsWith(QStringLiteral("No se puede abrir la base local \"") +
                                    QDir::toNativeSeparators(store) + u'"'))
            << text.toStdString();
        // The database's own words stay, as detail after the plain ones.
        EXPECT_TRUE(text.contains(QStringLiteral("Detalle: "))) << text.toStdString();
    }
}

TEST_F(Selection, OkRemembersTheChoiceAndFillsTheRecordCancelLeavesBoth)
{
    writeTns({QStringLiteral("STANDIN"), QStringLiteral("OTRA")});
    whenModalShown([](QWidget* dialog) { child<QPushButton>(dialog, "SpeedButton2")->click(); });
    TSQLOracleConnection R = record(QStringLiteral("STANDIN"), QStringLiteral("ERP01"));
    EXPECT_FALSE(TfSelecaoBase::getDefaultConnection(R, true));
    EXPECT_EQ(R.schema, QStringLiteral("ERP01"));
    EXPECT_EQ(TDTPRegistry::getDatabaseConection(), QString());
    EXPECT_EQ(TDTPRegistry::getBaseDados(), QString());

    whenModalShown([](QWidget* dialog) { child<QPushButton>(dialog, "btnOK")->click(); });
    R = record(QStringLiteral("STANDIN"), QStringLiteral("EMPRESA1"));
    ASSERT_TRUE(TfSelecaoBase::getDefaultConnection(R, true));
    EXPECT_EQ(R.logonDatabase, QStringLiteral("STANDIN"));
    EXPECT_EQ(R.schema, QStringLiteral("EMPRESA1"));
    // No host configuration is stored for the pair: the default one comes back.
    EXPECT_EQ(R.porta, 8180);
    EXPECT_EQ(TDTPRegistry::getDatabaseConection(), QStringLiteral("STANDIN"));
    EXPECT_EQ(TDTPRegistry::getBaseDados(), QStringLiteral("EMPRESA1"));
}

TEST_F(Selection, TheFourthDoubleClickOpensDevOps)
{
    writeTns({QStringLiteral("STANDIN")});
    TfSelecaoBase dialog;
    dialog.initFromConnection(TSQLOracleConnection());
    dialog.show();
    auto* picture = child<QLabel>(&dialog, "ImageInstancia");
    auto* devOps = child<QGroupBox>(&dialog, "cxGroupDevOps");
    for (int click = 1; click <= 3; ++click) {
        QTest::mouseDClick(picture, Qt::LeftButton);
    }
    EXPECT_FALSE(devOps->isVisible());
    EXPECT_EQ(dialog.height(), 225);
    QTest::mouseDClick(picture, Qt::LeftButton);
    EXPECT_TRUE(devOps->isVisible());
    EXPECT_TRUE(child<QPlainTextEdit>(&dialog, "MemoLog")->isVisible());
    EXPECT_EQ(dialog.height(), 400);
    QTest::mouseDClick(picture, Qt::LeftButton);
    EXPECT_EQ(
        logMessages(dialog).filter(QStringLiteral("DevOps Access Granted -v24.6.24- ")).size(), 2);

    child<QPushButton>(&dialog, "btnLoadTns")->click();
    EXPECT_EQ(logMessages(dialog).last(),
              QStringLiteral("Opción no más disponible - Utilice el TNS Editor"));
}

TEST_F(Selection, TheDevOpsSupportButtonSavesABundleWhereTheUserChose)
{
    writeTns({QStringLiteral("STANDIN")});
    const QString zip = profileFolder() + QStringLiteral("/soporte/paquete.zip");
    QDir().mkpath(profileFolder() + QStringLiteral("/soporte"));
    TFileDialogs::Request asked;
    TFileDialogs::setAnswerer([&](const TFileDialogs::Request& request) {
        asked = request;
        return zip;
    });
    const auto answerer = qScopeGuard([] { TFileDialogs::setAnswerer({}); });
    MessageBoxRecorder boxes;
    TfSelecaoBase dialog;
    dialog.initFromConnection(TSQLOracleConnection());
    dialog.show();
    for (int click = 1; click <= 4; ++click) {
        QTest::mouseDClick(child<QLabel>(&dialog, "ImageInstancia"), Qt::LeftButton);
    }
    auto* button = child<QPushButton>(&dialog, "btnSupportBundle");
    ASSERT_TRUE(button->isVisible());
    button->click();

    EXPECT_EQ(asked.kind, TFileDialogs::Request::Kind::Save);
    EXPECT_TRUE(asked.proposed.endsWith(QStringLiteral(".zip")));
    ASSERT_TRUE(QFileInfo(zip).size() > 0);
    const QString saved =
        QStringLiteral("Paquete de soporte guardado en: ") + QDir::toNativeSeparators(zip);
    EXPECT_EQ(logMessages(dialog).last(), saved);
    EXPECT_EQ(boxes.texts, QStringList{saved});
}

struct ServerCase {
    const char* name;
    // The stand-in server's database the entry names.
    const char* database;
    // A piece of the database's text that the box shows.
    const char* shown;
};

class ChoosingAServer : public Selection, public testing::WithParamInterface<ServerCase> {};

TEST_P(ChoosingAServer, ThatCannotListSchemasShowsWhyAndTheDialogGoesOn)
{
    writeTestFile(defaultTnsFileName(),
                  tnsEntry(QStringLiteral("STANDIN"), QStringLiteral("erpstandin")) +
                      tnsEntry(QStringLiteral("OTRA"), QString::fromLatin1(GetParam().database)));
    MessageBoxRecorder boxes;
    const TSQLOracleConnection R = select(
        [&](TfSelecaoBase& dialog) {
            expectTheUsualChoice(dialog);
            choose(dialog, "cmbServidor", QStringLiteral("OTRA"));
            ASSERT_EQ(boxes.texts.size(), 1);
            EXPECT_TRUE(boxes.texts[0].contains(QString::fromLatin1(GetParam().shown)))
                << boxes.texts[0].toStdString();
            EXPECT_TRUE(dialog.isVisible());
            auto* schemas = child<QComboBox>(&dialog, "cmbSchemas");
            EXPECT_EQ(schemas->count(), 0);
            EXPECT_TRUE(schemas->isEnabled());
            EXPECT_EQ(child<QLabel>(&dialog, "lbVers")->text(),
                      QStringLiteral("BASE CON ERRORES!"));
            EXPECT_EQ(dialog.errorMark(schemas), QStringLiteral("Seleccione una base de datos!"));
            EXPECT_FALSE(child<QPushButton>(&dialog, "btnOK")->isEnabled());
            EXPECT_EQ(dialog.configuraIp().OracleConnection().porta, 0);

            choose(dialog, "cmbServidor", QStringLiteral("STANDIN"));
            expectTheUsualChoice(dialog);
        },
        boxes);
    EXPECT_EQ(R.logonDatabase, QStringLiteral("STANDIN"));
    EXPECT_EQ(R.schema, QStringLiteral("EMPRESA1"));
    EXPECT_EQ(R.porta, 8180);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChoosingAServer,
    testing::Values(ServerCase{"WhoseDatabaseLacksTheCatalogue", "postgres", "all_users"},
                    ServerCase{"ThatRefusesTheLogon", "nosuchdatabase", "nosuchdatabase"}),
    [](const testing::TestParamInfo<ServerCase>& info) { return info.param.name; });

TEST_F(Selection, ALocalStoreThatFailsWhenASchemaIsChosenIsShownAndTheDialogGoesOn)
{
    writeTns({QStringLiteral("STANDIN")});
    MessageBoxRecorder boxes;
    const QString store = THostConfiguration::storeFileName();
    const TSQLOracleConnection R = select(
        [&](TfSelecaoBase& dialog) {
            expectTheUsualChoice(dialog);
            {
                const UnreadableFile unreadable(store);
                choose(dialog, "cmbSchemas", QStringLiteral("ERP02"));
            }
            ASSERT_EQ(boxes.texts.size(), 1);
            EXPECT_FALSE(boxes.texts[0].isEmpty());
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(child<QLabel>(&dialog, "lbVers")->text(), QStringLiteral("2.3.0.7"));
            // Nothing of EMPRESA1's host configuration stays with ERP02.
            const TSQLOracleConnection& shown = dialog.configuraIp().OracleConnection();
            EXPECT_EQ(shown.schema, QStringLiteral("ERP02"));
            EXPECT_EQ(shown.ip, QString());
            EXPECT_EQ(shown.porta, 0);

            ASSERT_TRUE(QFile::remove(store));
            choose(dialog, "cmbSchemas", QStringLiteral("EMPRESA1"));
            expectTheUsualChoice(dialog);
        },
        boxes);
    EXPECT_EQ(R.schema, QStringLiteral("EMPRESA1"));
    EXPECT_EQ(R.porta, 8180);
}

struct DamageCase {
    const char* name;
    // What becomes of the TNS file while the editor is shown; the object lives until the
    // file is mended.
    std::function<std::shared_ptr<void>(const QString& path)> damage;
    // The beginning of the box's text; "%1" stands for the file's path.
    const char* shown;
};

class ReloadAfterTheTnsEditor : public Selection, public testing::WithParamInterface<DamageCase> {};

TEST_P(ReloadAfterTheTnsEditor, OfAFileThatCannotBeDecodedShowsWhyAndTheDialogGoesOn)
{
    writeTns({QStringLiteral("STANDIN"), QStringLiteral("OTRA")});
    MessageBoxRecorder boxes;
    const QString path = defaultTnsFileName();
    select(
        [&](TfSelecaoBase& dialog) {
            expectTheUsualChoice(dialog);
            std::shared_ptr<void> damaged;
            throughTheTnsEditor(dialog, [&] { damaged = GetParam().damage(path); });
            ASSERT_EQ(boxes.texts.size(), 1);
            EXPECT_TRUE(boxes.texts[0].startsWith(
                QString::fromUtf8(GetParam().shown).replace(QStringLiteral("%1"), path)))
                << boxes.texts[0].toStdString();
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(child<QComboBox>(&dialog, "cmbServidor")->count(), 0);
            EXPECT_FALSE(child<QComboBox>(&dialog, "cmbServidor")->isEnabled());
            EXPECT_FALSE(child<QComboBox>(&dialog, "cmbSchemas")->isEnabled());
            EXPECT_EQ(child<QLabel>(&dialog, "lbVers")->text(), QStringLiteral("1.0.5.169"));
            EXPECT_FALSE(child<QPushButton>(&dialog, "btnOK")->isEnabled());

            damaged.reset();
            throughTheTnsEditor(dialog, [&] {
                writeTns({QStringLiteral("STANDIN"), QStringLiteral("OTRA")});
            });
            expectTheUsualChoice(dialog);
        },
        boxes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReloadAfterTheTnsEditor,
    testing::Values(DamageCase{"Damaged",
                               [](const QString& path) {
                                   writeTestFile(
                                       path,
                                       "STANDIN = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)\r\n");
                                   return std::shared_ptr<void>();
                               },
                               "TNSNAMES.ORA: la entrada de la línea 1 no se cierra"},
                    DamageCase{"Unreadable",
                               [](const QString& path) {
                                   return std::shared_ptr<void>(
                                       std::make_shared<UnreadableFile>(path));
                               },
                               "%1: "}),
    [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

struct ReloadCase {
    const char* name;
    // The TNS file the editor leaves: entries as "NAME=database".
    QStringList entries;
    // What the reload leads to.
    bool serverChosen;
    const char* version;
    int boxes;
};

class ReloadChoosingNothing : public Selection, public testing::WithParamInterface<ReloadCase> {};

TEST_P(ReloadChoosingNothing, LeavesNothingOfTheEarlierChoiceBehind)
{
    const ReloadCase& c = GetParam();
    writeTns({QStringLiteral("STANDIN"), QStringLiteral("OTRA")});
    // A host configuration of its own, so that a stale one would show.
    TSQLOracleConnection stored = record(QStringLiteral("STANDIN"), QStringLiteral("EMPRESA1"));
    THostConfiguration::save(stored, TTipoConfiguracao::tpManual, QStringLiteral("127.0.0.7"),
                             QStringLiteral("9090"));
    const MessageBoxRecorder boxes;
    TfSelecaoBase dialog;
    dialog.initFromConnection(record(QStringLiteral("STANDIN"), QStringLiteral("EMPRESA1")));
    dialog.show();
    ASSERT_EQ(dialog.configuraIp().OracleConnection().porta, 9090);
    ASSERT_EQ(child<QLabel>(&dialog, "lbVers")->text(), QStringLiteral("10.2.0.1"));

    throughTheTnsEditor(dialog, [&] {
        QByteArray tns;
        for (const QString& entry : c.entries) {
            tns += tnsEntry(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        }
        writeTestFile(defaultTnsFileName(), tns);
    });
    EXPECT_EQ(boxes.texts.size(), c.boxes) << boxes.texts.join(u'\n').toStdString();
    auto* servers = child<QComboBox>(&dialog, "cmbServidor");
    auto* schemas = child<QComboBox>(&dialog, "cmbSchemas");
    auto* version = child<QLabel>(&dialog, "lbVers");
    EXPECT_EQ(servers->currentIndex() >= 0, c.serverChosen);
    EXPECT_EQ(schemas->isEnabled(), c.serverChosen);
    EXPECT_EQ(schemas->count(), 0);
    EXPECT_EQ(version->text(), QString::fromUtf8(c.version));
    EXPECT_EQ(dialog.errorMark(version),
              c.serverChosen ? QStringLiteral("BASE CON ERRORES!") : QString());
    EXPECT_EQ(dialog.errorMark(schemas), QStringLiteral("Seleccione una base de datos!"));
    EXPECT_EQ(dialog.errorMark(servers).isEmpty(), c.serverChosen);
    EXPECT_FALSE(child<QPushButton>(&dialog, "btnOK")->isEnabled());
    const TSQLOracleConnection& shown = dialog.configuraIp().OracleConnection();
    EXPECT_EQ(shown.ip, QString());
    EXPECT_EQ(shown.porta, 0);
    EXPECT_EQ(dialog.configuraIp().findChild<QLineEdit*>(QStringLiteral("lbledtSchema"))->text(),
              QString());
}

INSTANTIATE_TEST_SUITE_P(Cases, ReloadChoosingNothing,
                         testing::Values(ReloadCase{"NoEntryLeft", {}, false, "1.0.5.169", 1},
                                         ReloadCase{"NoEntryNamesTheServer",
                                                    {QStringLiteral("OTRA=erpstandin"),
                                                     QStringLiteral("TERCERA=erpstandin")},
                                                    false,
                                                    "1.0.5.169",
                                                    0},
                                         ReloadCase{"NoSchemaOnTheServer",
                                                    {QStringLiteral("STANDIN=nosuchdatabase"),
                                                     QStringLiteral("OTRA=erpstandin")},
                                                    true,
                                                    "BASE CON ERRORES!",
                                                    1}),
                         [](const testing::TestParamInfo<ReloadCase>& info) {
                             return info.param.name;
                         });

} // namespace
