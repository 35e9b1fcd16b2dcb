/*
 * Tests the host configuration dialog against a real local store and an update site on 127.0.0.1.
 * Records are placed and read back with store and stored, which bypass the dialog, while load
 * fills it the way a caller would. Three places hold values and the tests keep them apart: the
 * fields on screen, the dialog's OracleConnection record and the store. Choosing a type changes
 * the fields, starting a test also updates the record, and saving alone reaches the store.
 */
#include "dbconfig/ui/FormConfiguraIp.h"

#include "MessageBoxRecorder.h"
#include "ModalDialogs.h"
#include "ServiceSite.h"
#include "dbconfig/HostConfiguration.h"
#include "dbconfig/ui/FormTestaConexao.h"
#include "distribution/VoltariSQLite.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Type = TTipoConfiguracao;

// Finds a widget by its object name, so these names are part of what the tests depend on. A
// missing one is reported by name before the null pointer is returned.
template <typename Widget> Widget* child(QWidget* parent, const char* name)
{
    auto* found = parent->findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// An installation with a local store, an update site on 127.0.0.1 and a host configuration
// dialog for the net service name PROD.
class FormConfiguraIp : public testing::Test {
protected:
    void SetUp() override
    {
        // The server offered for a pair without a stored configuration. The dialog is a member and
        // already exists when SetUp runs, so this has to be in place before a test loads a
        // configuration.
        qputenv("VOLTARI_DEFAULT_SERVER", "http://127.0.0.1");
        // Drops the last part of the store's path and creates the folder that remains, which has
        // to exist before a test opens the store.
        QDir().mkpath(THostConfiguration::storeFileName().section(u'/', 0, -2));
        dialog.setConnectionTestOptions(
            {20ms, {QStringLiteral("ping"), QStringLiteral("-c"), QStringLiteral("1")}});
    }

    // Stores a configuration as it is, untouched by the dialog.
    static void store(const char* schema, Type type, const QString& ip, qint32 porta)
    {
        // Uses a connection of its own that is closed on return, so the dialog later reads the
        // record from the file.
        TVoltariSQLite sqlite(nullptr, THostConfiguration::storeFileName());
        TSQLOracleConnection record;
        record.logonDatabase = QStringLiteral("PROD");
        record.schema = QString::fromLatin1(schema);
        record.ip = ip;
        record.porta = porta;
        record.TipoConfiguracao = type;
        sqlite.AddOracleConnection(record);
    }

    // A pair that is not in the store comes back as a record with ID 0.
    static TSQLOracleConnection stored(const char* schema)
    {
        TVoltariSQLite sqlite(nullptr, THostConfiguration::storeFileName());
        return sqlite.getOracleConnection(QStringLiteral("PROD"), QString::fromLatin1(schema));
    }

    void load(TFormConfiguraIp& form, const char* schema)
    {
        // Lower case on purpose: records are stored under "PROD", so loading has to find them
        // regardless of how the name was typed.
        form.OracleConnection().logonDatabase = QStringLiteral("prod");
        form.OracleConnection().schema = QString::fromLatin1(schema);
        form.CarregaConfiguracao();
    }

    // Selects by the type kept as item data, not by position or text. Choosing the type that is
    // already current changes nothing and sends no signal.
    void choose(Type type) { combo()->setCurrentIndex(combo()->findData(static_cast<int>(type))); }

    QComboBox* combo() { return child<QComboBox>(&dialog, "cbbTipoConfiguracao"); }
    QLineEdit* host() { return child<QLineEdit>(&dialog, "edtHostManual"); }
    QLineEdit* port() { return child<QLineEdit>(&dialog, "edtPorta"); }

    ServiceSite site;
    TFormConfiguraIp dialog{nullptr};
};

TEST_F(FormConfiguraIp, OffersCancelAndTestOnly)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Configuración de Conexión al Solvane"));
    // A child of a hidden window is never visible, so the dialog must be shown first for the check
    // on btnConfirmar to mean anything.
    dialog.show();
    EXPECT_FALSE(child<QPushButton>(&dialog, "btnConfirmar")->isVisible());
    EXPECT_EQ(child<QPushButton>(&dialog, "btnCancelar")->text(), QStringLiteral("&Cancelar"));
    EXPECT_EQ(child<QPushButton>(&dialog, "btnCancelar1")->text(), QStringLiteral("&Probar"));
    EXPECT_EQ(child<QAction>(&dialog, "actConfirmar")->text(), QStringLiteral("Con&firmar"));
    EXPECT_EQ(port()->text(), QStringLiteral("8180"));
    QStringList items;
    for (int i = 0; i < combo()->count(); ++i) {
        items
            << QStringLiteral("%1=%2").arg(combo()->itemText(i)).arg(combo()->itemData(i).toInt());
    }
    // The number after each text is the item data, which has to equal the value of the type
    // because choose and the dialog's loading depend on it.
    EXPECT_EQ(items,
              (QStringList{QStringLiteral("POR DEFECTO=0"), QStringLiteral("MISMO IP DEL TNS=1"),
                           QStringLiteral("CONFIGURAR IP MANUALMENTE=2")}));
    // Shown, every kind and button has its picture, and the dialog the size that holds them.
    for (int i = 0; i < combo()->count(); ++i) {
        EXPECT_FALSE(combo()->itemIcon(i).isNull()) << i;
    }
    for (const char* button : {"btnCancelar", "btnCancelar1"}) {
        EXPECT_FALSE(child<QPushButton>(&dialog, button)->icon().isNull()) << button;
    }
    EXPECT_GE(dialog.width(), dialog.sizeHint().width());
    EXPECT_GE(dialog.height(), dialog.sizeHint().height());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// A stored record and what loading it must show. The address appears three times, since the stored
// one, the one on screen and the one left in the dialog's record may all differ.
struct LoadCase {
    const char* name;
    Type type;
    const char* storedIp;
    qint32 storedPort;
    const char* shownType;
    const char* shownHost;
    const char* shownPort;
    bool editable;
    const char* recordIp;
};

class LoadingAType : public FormConfiguraIp, public testing::WithParamInterface<LoadCase> {};

TEST_P(LoadingAType, ShowsItsFields)
{
    const LoadCase& c = GetParam();
    store("ERP1", c.type, QString::fromUtf8(c.storedIp), c.storedPort);
    // Given before loading, because a record of the TNS type takes its address from here as it is
    // loaded.
    dialog.setTNSIp(QStringLiteral("10.9.9.9"));
    load(dialog, "ERP1");
    EXPECT_EQ(combo()->currentText(), QString::fromUtf8(c.shownType));
    EXPECT_EQ(host()->text(), QString::fromUtf8(c.shownHost));
    EXPECT_EQ(port()->text(), QString::fromUtf8(c.shownPort));
    EXPECT_EQ(host()->isEnabled(), c.editable);
    EXPECT_EQ(port()->isEnabled(), c.editable);
    EXPECT_EQ(child<QLineEdit>(&dialog, "lbledtDatabase")->text(), QStringLiteral("PROD"));
    EXPECT_EQ(child<QLineEdit>(&dialog, "lbledtSchema")->text(), QStringLiteral("ERP1"));
    EXPECT_EQ(dialog.OracleConnection().ip, QString::fromUtf8(c.recordIp));
    EXPECT_EQ(dialog.OracleConnection().TipoConfiguracao, c.type);
    // A non-zero ID shows that the record came from the store and not from the defaults.
    EXPECT_NE(dialog.OracleConnection().ID, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Types, LoadingAType,
    testing::Values(LoadCase{"Default", Type::tpAutomatica, "10.1.1.1", 9090, "POR DEFECTO", "", "",
                             false, "10.1.1.1"},
                    LoadCase{"Tns", Type::tpTNS, "10.1.1.1", 1600, "MISMO IP DEL TNS", "10.9.9.9",
                             "1600", false, "10.9.9.9"},
                    LoadCase{"Manual", Type::tpManual, " 10.1.1.1 ", 9090,
                             "CONFIGURAR IP MANUALMENTE", "10.1.1.1", "9090", true, " 10.1.1.1 "}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST_F(FormConfiguraIp, ChoosingATypeFillsTheFieldsFromTheRecord)
{
    store("ERP1", Type::tpAutomatica, QStringLiteral("10.1.1.1"), 0);
    dialog.setTNSIp(QStringLiteral("10.9.9.9"));
    load(dialog, "ERP1");
    choose(Type::tpManual);
    EXPECT_EQ(host()->text(), QStringLiteral("10.1.1.1"));
    // The stored port is 0, which counts as not set, so the default 8180 is shown in its place.
    EXPECT_EQ(port()->text(), QStringLiteral("8180"));
    EXPECT_TRUE(port()->isEnabled());
    // Typed but not saved: the next choice fills the field from the record again, so 7000 is lost
    // and 8180 returns.
    port()->setText(QStringLiteral("7000"));
    choose(Type::tpTNS);
    EXPECT_EQ(host()->text(), QStringLiteral("10.9.9.9"));
    EXPECT_EQ(port()->text(), QStringLiteral("8180"));
    EXPECT_FALSE(host()->isEnabled());
    choose(Type::tpAutomatica);
    EXPECT_EQ(host()->text(), QString());
    EXPECT_EQ(port()->text(), QString());
    // Three changes of type have touched the fields alone; the record still holds what was loaded.
    EXPECT_EQ(dialog.OracleConnection().ip, QStringLiteral("10.1.1.1"));
    EXPECT_EQ(dialog.OracleConnection().TipoConfiguracao, Type::tpAutomatica);
}

TEST_F(FormConfiguraIp, LeavingAPortThatIsNoNumberReportsIt)
{
    const MessageBoxRecorder boxes;
    load(dialog, "ERP1");
    dialog.show();
    dialog.activateWindow();
    // Focus changes reach the fields only in an active window. Without this wait the port field
    // might never lose focus and nothing would be reported.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // The empty text and "81x" are each reported once and "9090" is not, which gives the two
    // messages expected below. The host field can take the focus because a pair without a stored
    // record loads as the manual type.
    for (const char* text : {"", "81x", "9090"}) {
        port()->setFocus(Qt::OtherFocusReason);
        port()->setText(QString::fromLatin1(text));
        host()->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    EXPECT_EQ(boxes.texts, (QStringList{QStringLiteral("Puerto invalido."),
                                        QStringLiteral("Puerto invalido.")}));
}

TEST_F(FormConfiguraIp, SavingTheDefaultTypeKeepsIpAndPort)
{
    store("ERP1", Type::tpManual, QStringLiteral("10.1.1.1"), 9090);
    load(dialog, "ERP1");
    choose(Type::tpAutomatica);
    // Triggered through the action, since the button for it is hidden. The fields are blank at
    // this point, so saving must take address and port from the record and not from the screen.
    child<QAction>(&dialog, "actConfirmar")->trigger();
    const TSQLOracleConnection saved = stored("ERP1");
    EXPECT_EQ(saved.TipoConfiguracao, Type::tpAutomatica);
    EXPECT_EQ(saved.ip, QStringLiteral("10.1.1.1"));
    EXPECT_EQ(saved.porta, 9090);
}

TEST_F(FormConfiguraIp, SavedValuesComeBackForTheSamePair)
{
    load(dialog, "ERP1");
    // Nothing is stored for this pair yet, so these are the defaults: the manual type, the server
    // from the environment and port 8180.
    EXPECT_EQ(combo()->currentText(), QStringLiteral("CONFIGURAR IP MANUALMENTE"));
    EXPECT_EQ(host()->text(), QStringLiteral("http://127.0.0.1"));
    EXPECT_EQ(port()->text(), QStringLiteral("8180"));
    host()->setText(QStringLiteral(" 10.2.2.2  "));
    port()->setText(QStringLiteral("9191"));
    dialog.salvaConfiguracao();

    // A new dialog has no memory of the first one, so the values it shows must come from the
    // store, with the blanks around the address gone.
    TFormConfiguraIp again(nullptr);
    load(again, "ERP1");
    EXPECT_EQ(again.findChild<QLineEdit*>(QStringLiteral("edtHostManual"))->text(),
              QStringLiteral("10.2.2.2"));
    EXPECT_EQ(again.findChild<QLineEdit*>(QStringLiteral("edtPorta"))->text(),
              QStringLiteral("9191"));
    // The same database with another schema still gets the defaults, which shows that both names
    // form the key.
    TFormConfiguraIp other(nullptr);
    load(other, "ERP2");
    EXPECT_EQ(other.findChild<QLineEdit*>(QStringLiteral("edtHostManual"))->text(),
              QStringLiteral("http://127.0.0.1"));
}

TEST_F(FormConfiguraIp, TheTestRunsWithTheChoiceOnScreenAndStoresNothing)
{
    site.start();
    load(dialog, ServiceSite::schema.toLatin1().constData());
    host()->setText(QStringLiteral(" 127.0.0.1 "));
    port()->setText(site.portText());
    QString shownHost;
    TConnectionTest::State status = TConnectionTest::NotRun;
    // Must be set up before the click below, because the modal dialog blocks until it is closed.
    // The second function holds the first back until the test has left NotRun and is no longer
    // running, so the status read there is final.
    whenModalShown(
        [&](QWidget* modal) {
            auto* test = qobject_cast<TFormTestaConexao*>(modal);
            EXPECT_EQ(test->parent(), &dialog);
            status = test->teste().status();
            shownHost = test->findChild<QLineEdit*>(QStringLiteral("edtHost"))->text();
            test->findChild<QPushButton*>(QStringLiteral("btnGravarLog"))->click();
        },
        [](QWidget* modal) {
            auto* test = qobject_cast<TFormTestaConexao*>(modal);
            return test != nullptr && test->teste().status() != TConnectionTest::NotRun &&
                   !test->teste().isRunning();
        });
    child<QPushButton>(&dialog, "btnCancelar1")->click();

    EXPECT_EQ(status, TConnectionTest::Passed);
    EXPECT_EQ(shownHost, QStringLiteral("http://127.0.0.1:%1/master-api/rest/voltari/receita/"
                                        "BREVANT/ERPDEMO")
                             .arg(site.port()));
    // The address and port on screen are now in the dialog's record, trimmed, while the store
    // still has no entry for the pair.
    EXPECT_EQ(dialog.OracleConnection().ip, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(dialog.OracleConnection().porta, site.port());
    EXPECT_EQ(stored("ERPDEMO").ID, 0);
}

TEST_F(FormConfiguraIp, ATestWithAPortThatIsNoNumberIsNotOpened)
{
    const MessageBoxRecorder boxes;
    load(dialog, "ERP1");
    port()->setText(QStringLiteral("81x"));
    // The port is parsed before the test dialog is made: the error is shown in a message box, no
    // dialog is left behind and the record keeps its earlier port.
    child<QAction>(&dialog, "actProbar")->trigger();
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("'81x' is not a valid integer value")});
    EXPECT_EQ(dialog.findChildren<TFormTestaConexao*>().size(), 0);
    EXPECT_EQ(dialog.OracleConnection().porta, 8180);
}

} // namespace
