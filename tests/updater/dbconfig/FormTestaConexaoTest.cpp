/*
 * Drives the connection test dialog through real runs and checks what a user would see: step
 * icons, the status button, the log and the buttons. A test adjusts the fixture's options, builds
 * the dialog and shows it, which starts the run. It then pumps the event loop until the log holds
 * the closing line and the run has stopped. Most tests replace the ping with a command that fails,
 * so the run ends at the first step and needs no web service. File dialogs and the browser are
 * replaced through static hooks, which have to be set before the action that uses them.
 */
#include "dbconfig/ui/FormTestaConexao.h"

#include "MessageBoxRecorder.h"
#include "ModalDialogs.h"
#include "ServiceSite.h"
#include "TestFiles.h"
#include "Waiting.h"
#include "dbconfig/WebBrowser.h"
#include "dbconfig/ui/StateImages.h"
#include "shared/widgets/FileDialogs.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using State = TConnectionTest::State;

// QIcon has no comparison of its own, so both pictures are drawn at the same size and compared
// pixel by pixel. Both are converted to ARGB32 first, because images with equal pixels but
// different formats would otherwise count as different.
bool samePicture(const QIcon& icon, State state, int size)
{
    return icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32) ==
           TStateImages::picture(state, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

class FormTestaConexao : public testing::Test {
protected:
    // Runs before each test, so a test may still change options or record afterwards, as long as
    // it does so before makeDialog() reads them.
    void SetUp() override
    {
        record.logonDatabase = QStringLiteral("PROD");
        record.schema = ServiceSite::schema;
        options.markInterval = 20ms;
        // One echo request is enough here. The dialog adds the host as the last argument, as the
        // sh script in ThePingsLinesShowWhileItRuns shows by printing it from $1.
        options.pingCommand =
            QStringList{QStringLiteral("ping"), QStringLiteral("-c"), QStringLiteral("1")};
    }
    void TearDown() override
    {
        // The hooks are static and outlive the test, while the lambdas given to them refer to
        // local variables of the test body. Left in place, they would be called with dangling
        // references by a later test.
        TFileDialogs::setAnswerer({});
        TWebBrowser::setOpener({});
    }

    // Reads record, options and the site's port at the time of the call, so later changes to the
    // fixture are not passed to the constructor.
    std::unique_ptr<TFormTestaConexao> makeDialog()
    {
        return std::make_unique<TFormTestaConexao>(nullptr, record, TTipoConfiguracao::tpManual,
                                                   QStringLiteral("127.0.0.1"), site.portText(),
                                                   options);
    }

    // The test ran to its end, `runs` times.
    static bool ended(TFormTestaConexao& dialog, int runs = 1)
    {
        // Counts only the common beginning of the closing line, so runs that passed and runs that
        // failed both match. The log keeps earlier runs, which is why the number must equal runs.
        // The isRunning() check is needed as well, since the line may be in the log before the run
        // has stopped.
        return dialog.teste().log().filter(QStringLiteral("---------Las pruebas")).size() == runs &&
               !dialog.teste().isRunning();
    }

    // Waits up to 30 seconds and handles events meanwhile, because the dialog lives in this thread
    // and could not progress otherwise. ASSERT_TRUE leaves only this helper, so after a timeout
    // the calling test still goes on with its own checks.
    static void waitForTheEnd(TFormTestaConexao& dialog, int runs = 1)
    {
        ASSERT_TRUE(waitUntil(
            [&] {
                return dialog.teste().log().filter(QStringLiteral("---------Las pruebas")).size() ==
                           runs &&
                       !dialog.teste().isRunning();
            },
            30s, [] { QApplication::processEvents(); }));
        // One more round of events, so that updates queued by the end of the run reach the widgets
        // before the caller looks at them.
        QApplication::processEvents();
    }

    // Finds a widget or action by its type and object name. A missing one is recorded as a failure
    // but null is still returned, so a caller that uses the result directly will crash after the
    // message.
    template <typename Widget> static Widget* child(QWidget& parent, const char* name)
    {
        auto* found = parent.findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    ServiceSite site;
    TSQLOracleConnection record;
    TConnectionTest::Options options;
};

TEST_F(FormTestaConexao, StartsByItselfAndShowsEachStep)
{
    // The later two steps need answers from the service, so the site must be listening before the
    // dialog starts its run.
    site.start();
    auto dialog = makeDialog();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Prueba de Servicio"));
    auto* list = child<QTreeWidget>(*dialog, "cxTreeList");
    // These checks come before show(): building the dialog fills in the three lines and the
    // address but leaves the steps unrun.
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Conexión"));
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("Receta"));
    EXPECT_EQ(list->topLevelItem(2)->text(0), QStringLiteral("Artefacto"));
    EXPECT_TRUE(samePicture(list->topLevelItem(0)->icon(0), State::NotRun, 16));
    EXPECT_EQ(child<QLineEdit>(*dialog, "edtHost")->text(),
              QStringLiteral("http://127.0.0.1:%1/master-api/rest/voltari/receita/BREVANT/ERPDEMO")
                  .arg(site.port()));

    // The first show starts the run; nothing is clicked.
    dialog->show();
    waitForTheEnd(*dialog);
    for (int line = 0; line < 3; ++line) {
        EXPECT_TRUE(samePicture(list->topLevelItem(line)->icon(0), State::Passed, 16)) << line;
    }
    auto* status = child<QToolButton>(*dialog, "btnStatus");
    EXPECT_EQ(status->text(), QStringLiteral("Éxito"));
    EXPECT_TRUE(samePicture(status->icon(), State::Passed, 32));
    EXPECT_EQ(child<QPlainTextEdit>(*dialog, "memoLog")->toPlainText(),
              dialog->teste().log().join(u'\n'));
    EXPECT_TRUE(child<QAction>(*dialog, "actProbar")->isEnabled());
    EXPECT_EQ(child<QPushButton>(*dialog, "btnProbar1")->text(), QStringLiteral("&Reintentar"));
    EXPECT_EQ(child<QPushButton>(*dialog, "btnProbar")->text(), QStringLiteral("Grabar Log"));
    EXPECT_EQ(child<QPushButton>(*dialog, "btnGravarLog")->text(), QStringLiteral("Cerrar"));

    // Shown again, it does not start by itself; "Reintentar" runs it once more.
    dialog->hide();
    dialog->show();
    // Gives an unwanted second start time to write its opening line. Without the wait, the count
    // below would pass before such a run could begin.
    QTest::qWait(100);
    EXPECT_EQ(dialog->teste().log().filter(QStringLiteral("Iniciando pruebas")).size(), 1);
    child<QPushButton>(*dialog, "btnProbar1")->click();
    // The log still holds the first run, so the second one is over when two closing lines are
    // present.
    waitForTheEnd(*dialog, 2);
    EXPECT_EQ(dialog->teste().status(), State::Passed);
}

TEST_F(FormTestaConexao, AFailedStepShowsErrorAndKeepsTheLaterStepsUnrun)
{
    // The command false exits with a nonzero status and prints nothing, so the first step fails at
    // once.
    options.pingCommand = QStringList{QStringLiteral("false")};
    auto dialog = makeDialog();
    dialog->show();
    waitForTheEnd(*dialog);
    auto* list = child<QTreeWidget>(*dialog, "cxTreeList");
    EXPECT_TRUE(samePicture(list->topLevelItem(0)->icon(0), State::Failed, 16));
    EXPECT_TRUE(samePicture(list->topLevelItem(1)->icon(0), State::NotRun, 16));
    EXPECT_TRUE(samePicture(list->topLevelItem(2)->icon(0), State::NotRun, 16));
    EXPECT_EQ(child<QToolButton>(*dialog, "btnStatus")->text(), QStringLiteral("Error"));
    // The leading bracket closes the prefix that stands before the message in a log line. Using
    // endsWith also proves that nothing is logged after the closing line.
    EXPECT_TRUE(child<QPlainTextEdit>(*dialog, "memoLog")
                    ->toPlainText()
                    .endsWith(QStringLiteral("] ---------Las pruebas se finalizaron con "
                                             "errores---------")));
}

TEST_F(FormTestaConexao, ThePingsLinesShowWhileItRuns)
{
    // A ping that answers three times, slowly, then fails, so that the test stops after it.
    options.pingCommand = QStringList{
        QStringLiteral("sh"), QStringLiteral("-c"),
        QStringLiteral("for n in 1 2 3; do echo \"answer $n from $1\"; sleep 0.4; done; exit 1"),
        QStringLiteral("ping")};
    auto dialog = makeDialog();
    auto* memo = child<QPlainTextEdit>(*dialog, "memoLog");
    // Snapshots of the memo taken during the run. The final text alone could not tell whether the
    // lines came one at a time or all together.
    QStringList seen;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] { seen.append(memo->toPlainText()); });
    // With 50 ms between looks and 0.4 s between answers, about eight snapshots fall between two
    // answers, which leaves room for a slow machine.
    look.start(50);
    dialog->show();
    waitForTheEnd(*dialog);
    look.stop();

    // With sh -c, the word after the script becomes $0 and the next one $1, so this text also
    // proves that the host was appended to the command.
    EXPECT_TRUE(memo->toPlainText().contains(QStringLiteral("answer 3 from 127.0.0.1")));
    // Each answer was on screen before the next one came.
    for (int answer = 1; answer <= 2; ++answer) {
        // For answer 1 a snapshot must contain "answer 1 from" but not yet "answer 2 from". The
        // loop stops at 2 because the third answer has no successor to compare with.
        const QString shown = QStringLiteral("answer %1 from").arg(answer);
        const QString next = QStringLiteral("answer %1 from").arg(answer + 1);
        EXPECT_TRUE(std::any_of(
            seen.cbegin(), seen.cend(),
            [&](const QString& text) { return text.contains(shown) && !text.contains(next); }))
            << "answer " << answer << " only showed with the next one";
    }
}

TEST_F(FormTestaConexao, AClickOnTheRecipeAddressOpensItInTheBrowser)
{
    options.pingCommand = QStringList{QStringLiteral("false")};
    std::vector<QUrl> opened;
    TWebBrowser::setOpener([&](const QUrl& url) { opened.push_back(url); });
    auto dialog = makeDialog();
    dialog->show();
    waitForTheEnd(*dialog);
    auto* host = child<QLineEdit>(*dialog, "edtHost");
    // A real mouse click is sent to the line edit, since the address opens from a click on the
    // field and not from a button.
    QTest::mouseClick(host, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(
        opened[0],
        QUrl(QStringLiteral("http://127.0.0.1:%1/master-api/rest/voltari/receita/BREVANT/ERPDEMO")
                 .arg(site.port())));
}

TEST_F(FormTestaConexao, GrabarLogProposesTheNameSavesAndCloses)
{
    options.pingCommand = QStringList{QStringLiteral("false")};
    const QString target =
        QString::fromStdString(makeTestFolder("logs").string()) + QStringLiteral("/chosen.log");
    TFileDialogs::Request asked;
    TFileDialogs::setAnswerer([&](const TFileDialogs::Request& request) {
        // Keeps the request for the checks below and answers at once with the target, so no file
        // dialog has to be operated.
        asked = request;
        return target;
    });
    auto dialog = makeDialog();
    QStringList log;
    // Has to be arranged before exec(), which blocks until the dialog closes. The second function
    // says when the run is over, and the first then acts on the open dialog.
    whenModalShown(
        [&](QWidget*) {
            // Copied before the click, so the file is compared with the log as it stood when
            // saving was asked for.
            log = dialog->teste().log();
            child<QPushButton>(*dialog, "btnProbar")->click();
        },
        [&](QWidget*) { return ended(*dialog); });
    EXPECT_EQ(dialog->exec(), QDialog::Accepted);

    EXPECT_EQ(asked.kind, TFileDialogs::Request::Kind::Save);
    // Fourteen digits, an underscore and the record's schema, with both ends anchored so that no
    // folder can precede the name.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{14}_ERPDEMO\\.log$"))
                    .match(asked.proposed)
                    .hasMatch())
        << asked.proposed.toStdString();
    EXPECT_EQ(asked.filter, QStringLiteral("Archivo de Log (*.log)"));
    EXPECT_EQ(asked.defaultSuffix, QStringLiteral("log"));
    ASSERT_FALSE(log.isEmpty());
    // Lines are joined with CR LF and the last one is ended as well: a log of two lines "a" and
    // "b" is stored as "a\r\nb\r\n".
    EXPECT_EQ(QString::fromUtf8(readTestFile(target)),
              log.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

TEST_F(FormTestaConexao, CancellingTheSaveStillCloses)
{
    options.pingCommand = QStringList{QStringLiteral("false")};
    int asked = 0;
    TFileDialogs::setAnswerer([&](const TFileDialogs::Request&) {
        ++asked;
        // An empty name stands for a cancelled file dialog. The test dialog still closes as
        // accepted, and the question is asked only once.
        return QString();
    });
    auto dialog = makeDialog();
    whenModalShown([&](QWidget*) { child<QPushButton>(*dialog, "btnProbar")->click(); },
                   [&](QWidget*) { return ended(*dialog); });
    EXPECT_EQ(dialog->exec(), QDialog::Accepted);
    EXPECT_EQ(asked, 1);
}

TEST_F(FormTestaConexao, AClientThatCannotBeMadeIsShownAndEndsTheRun)
{
    // Must exist before the dialog is shown, so that the message is recorded instead of waiting
    // for someone to close it.
    const MessageBoxRecorder boxes;
    // Built directly because makeDialog() passes a bare address, while this case needs a host text
    // that already carries a scheme.
    TFormTestaConexao dialog(nullptr, record, TTipoConfiguracao::tpManual,
                             QStringLiteral("http://127.0.0.1"), QStringLiteral("9090"), options);
    dialog.show();
    // Waits for the message itself rather than the closing log line, as the message is what this
    // case is about.
    ASSERT_TRUE(waitUntil([&] { return !boxes.texts.isEmpty(); }, 10s,
                          [] { QApplication::processEvents(); }));
    QApplication::processEvents();
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(child<QToolButton>(dialog, "btnStatus")->text(), QStringLiteral("Error"));
    EXPECT_TRUE(child<QAction>(dialog, "actProbar")->isEnabled());
}

} // namespace
