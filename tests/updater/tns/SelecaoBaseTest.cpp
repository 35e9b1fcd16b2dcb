#include "tns/SelecaoBase.h"

#include "ModalDialogs.h"
#include "OracleStandin.h"
#include "QtPrinting.h"
#include "TestFiles.h"
#include "dbconfig/DTPRegistry.h"
#include "tns/DefaultTnsFile.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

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
        const QString shared = QDir::homePath() + QStringLiteral("/erp/boot/shared/");
        QDir().mkpath(shared);
        qputenv("VOLTARI_PATH", shared.toUtf8());
        // Roaming data lives inside the profile, as it does on the users' machines.
        qputenv("XDG_DATA_HOME", (QDir::homePath() + QStringLiteral("/.local/share")).toUtf8());
    }

    // A TNS file at the default place naming the stand-in under each of these names.
    void writeTns(const QStringList& names) const
    {
        QByteArray text;
        for (const QString& name : names) {
            text += QStringLiteral("%1 = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = "
                                   "127.0.0.1)(PORT = %2))(CONNECT_DATA = (SERVICE_NAME = "
                                   "erpstandin)))\r\n")
                        .arg(name, fPort)
                        .toUtf8();
        }
        writeTestFile(defaultTnsFileName(), text);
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

} // namespace
