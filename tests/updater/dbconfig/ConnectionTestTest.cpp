/*
 * Drives TConnectionTest through its three steps, a ping, a recipe request and an artefact
 * download, against a local HTTP site, and checks the log, the state of each step and the overall
 * status. The fixture supplies the record, the site and the options; a test adjusts these first,
 * then builds the object and calls executaTeste, which has finished by the time it returns.
 * Construction has effects of its own: it parses a manual port and writes the choice into the
 * record. Log checks go through messages and ownLines, because time stamps and ping output differ
 * from run to run.
 */
#include "dbconfig/ConnectionTest.h"

#include "MessageBoxRecorder.h"
#include "ServiceSite.h"
#include "TestFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using namespace std::chrono_literals;
using Type = TTipoConfiguracao;
using State = TConnectionTest::State;

// The log without its time stamps, and without the lines the ping command wrote.
QStringList messages(const QStringList& log)
{
    // Matches a leading bracketed stamp and the blank after it. Being anchored at the start, it
    // leaves later brackets alone: "[10:00:00] [1/3] Probando" becomes "[1/3] Probando".
    static const QRegularExpression stamp(QStringLiteral("^\\[[^\\]]*\\] "));
    QStringList texts;
    for (const QString& line : log) {
        EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
        texts.append(QString(line).remove(stamp));
    }
    return texts;
}

// The test's own lines: the messages without what the ping command wrote between the first
// step's opening line and its result.
QStringList ownLines(const QStringList& log)
{
    QStringList own;
    bool pinging = false;
    for (const QString& text : messages(log)) {
        // The spelling "Conexón" is what ends the skipping. Both results of the first step contain
        // it, while the step's opening line says "Conexión" and so does not match. Correcting the
        // spelling in the log texts alone would make this filter drop the rest of the log.
        if (pinging && text.contains(QStringLiteral("Conexón"))) {
            pinging = false;
        }
        if (!pinging) {
            own.append(text);
        }
        // Set after the append, so that the opening line itself is kept and skipping begins with
        // the line after it.
        pinging = pinging || text == QStringLiteral("[1/3] Probando Conexión");
    }
    return own;
}

const QString opening = QStringLiteral("---------Iniciando pruebas---------");
const QString manualType =
    QStringLiteral("Tipo de Configuración del Host: CONFIGURAR IP MANUALMENTE");
const QString failedEnd =
    QStringLiteral("---------Las pruebas se finalizaron con errores---------");

// Shared setup for the tests below. The record starts with an address and port that no test
// serves, so a value that the constructor writes into it can be told from one it left alone.
class ConnectionTest : public testing::Test {
protected:
    void SetUp() override
    {
        record.logonDatabase = QStringLiteral("PROD");
        record.schema = ServiceSite::schema;
        record.ip = QStringLiteral("10.0.0.9");
        record.porta = 1;
        // A short interval keeps the waiting lines moving without slowing the tests.
        options.markInterval = 20ms;
        options.pingCommand =
            QStringList{QStringLiteral("ping"), QStringLiteral("-c"), QStringLiteral("1")};
    }

    // Reads `options` at the moment of the call, so a test has to change them before it asks for
    // the object. An invalid port makes this throw instead of returning a test.
    std::unique_ptr<TConnectionTest> manualTest(const QString& host, const QString& port)
    {
        return std::make_unique<TConnectionTest>(record, Type::tpManual, host, port, options);
    }

    // The log line expected for the fixture's site. It needs the port of the site, so it is asked
    // for after the site has started.
    QString hostLine() const
    {
        return QStringLiteral("Host: http://127.0.0.1:%1/master-api/rest/voltari/receita/BREVANT/")
                   .arg(site.port()) +
               ServiceSite::schema;
    }

    ServiceSite site;
    TSQLOracleConnection record;
    TConnectionTest::Options options;
};

TEST_F(ConnectionTest, AllThreeStepsPass)
{
    site.start();
    auto test = manualTest(QStringLiteral("127.0.0.1"), site.portText());
    // Removes a file left by an earlier run, so that the content check at the end proves this run
    // made the download.
    QFile::remove(test->fileName());
    EXPECT_EQ(test->activities(), (QList<State>{State::NotRun, State::NotRun, State::NotRun}));
    EXPECT_EQ(test->status(), State::NotRun);

    test->executaTeste();

    const QStringList lines = ownLines(test->log());
    // Five lines for the start and the ping step, two for the opening and wait of the recipe step,
    // and five from its result to the closing line make 12. The fixed indexes below depend on this
    // count.
    ASSERT_EQ(lines.size(), 12) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.mid(0, 5), (QStringList{opening, hostLine(), manualType,
                                            QStringLiteral("[1/3] Probando Conexión"),
                                            QStringLiteral("Conexón estabelecida exitosamente!")}));
    EXPECT_EQ(lines[5], QStringLiteral("[2/3] Probando Receta..."));
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("Espere"))) << lines[6].toStdString();
    // `lines[9]` is compared with itself to fill its place in the list: the number of marks in a
    // waiting line depends on timing, so its beginning is checked separately.
    EXPECT_EQ(lines.mid(7), (QStringList{QStringLiteral("Receta localizada exitosamente!"),
                                         QStringLiteral("[3/3] Probando Artefacto..."), lines[9],
                                         QStringLiteral("Artefacto bajado exitosamente!"),
                                         QStringLiteral("---------Las pruebas se finalizaron "
                                                        "satisfactoriamente---------")}));
    EXPECT_TRUE(lines[9].startsWith(QStringLiteral("Espere")));
    // The ping command and its answer go to the same log.
    EXPECT_GT(messages(test->log()).size(), lines.size());
    // Index 4 follows the opening, host, type and "[1/3]" lines, so the command is logged before
    // its output.
    EXPECT_TRUE(messages(test->log())[3 + 1].startsWith(QStringLiteral("ping -c 1 127.0.0.1")))
        << messages(test->log())[4].toStdString();

    EXPECT_EQ(test->activities(), (QList<State>{State::Passed, State::Passed, State::Passed}));
    EXPECT_EQ(test->status(), State::Passed);
    EXPECT_FALSE(test->isRunning());
    EXPECT_EQ(readTestFile(test->fileName()), ServiceSite::sample);
    EXPECT_TRUE(test->fileName().endsWith(QStringLiteral("/borlndmm.dll")));
    EXPECT_TRUE(QFile::exists(test->fileName() + QStringLiteral(".sha1")));
}

TEST_F(ConnectionTest, AnUnreachableHostStopsAfterTheFirstStep)
{
    site.start();
    // The command `false` ignores its arguments and exits with a failure code, which stands for a
    // host that does not answer without waiting for a real timeout.
    options.pingCommand = QStringList{QStringLiteral("false")};
    auto test = manualTest(QStringLiteral("127.0.0.1"), site.portText());
    const int requests = site.server.requestCount();
    test->executaTeste();

    EXPECT_EQ(
        ownLines(test->log()),
        (QStringList{opening, hostLine(), manualType, QStringLiteral("[1/3] Probando Conexión"),
                     QStringLiteral("**Conexón no puede ser estabelecida**"),
                     QStringLiteral("Aviso: que el servidor no responda al ping no significa que "
                                    "esté apagado; muchos servidores, como Windows Server en su "
                                    "configuración inicial, no responden al ping."),
                     failedEnd}));
    EXPECT_EQ(test->activities(), (QList<State>{State::Failed, State::NotRun, State::NotRun}));
    EXPECT_EQ(test->status(), State::Failed);
    // An unchanged count shows that no HTTP request was sent once the ping had failed, although
    // the site was up and could have answered.
    EXPECT_EQ(site.server.requestCount(), requests);
}

TEST_F(ConnectionTest, AClosedPortFailsTheRecipeStep)
{
    auto test = manualTest(QStringLiteral("127.0.0.1"), QString::number(closedLocalPort()));
    test->executaTeste();
    const QStringList lines = ownLines(test->log());
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.mid(lines.size() - 3),
              (QStringList{lines[lines.size() - 3],
                           QStringLiteral("**No se puede encontrar la receta**"), failedEnd}));
    EXPECT_TRUE(lines[lines.size() - 3].startsWith(QStringLiteral("Espere")));
    EXPECT_EQ(test->activities(), (QList<State>{State::Passed, State::Failed, State::NotRun}));
    EXPECT_EQ(test->status(), State::Failed);
}

TEST_F(ConnectionTest, AServerMessageFailsTheRecipeStep)
{
    site.server.routes().Get(".*/voltariinterno/receita/.*",
                             [](const httplib::Request&, httplib::Response& response) {
                                 // An HTTP error answer counts as a recipe that was not found,
                                 // just as a refused connection does, and the artefact step must
                                 // not begin.
                                 response.status = 404;
                                 response.set_content("Receta no encontrada", "text/plain");
                             });
    site.start(false);
    auto test = manualTest(QStringLiteral("127.0.0.1"), site.portText());
    test->executaTeste();
    const QStringList lines = ownLines(test->log());
    EXPECT_TRUE(lines.contains(QStringLiteral("**No se puede encontrar la receta**")));
    EXPECT_FALSE(lines.contains(QStringLiteral("[3/3] Probando Artefacto...")));
    EXPECT_EQ(lines.last(), failedEnd);
    EXPECT_EQ(test->activities(), (QList<State>{State::Passed, State::Failed, State::NotRun}));
}

TEST_F(ConnectionTest, AStepThatRaisesEndsFailedWithItsError)
{
    // A recipe document without its members makes the recipe client raise.
    site.server.routes().Get(
        ".*/voltariinterno/receita/.*", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"produtoId": "BREVANT"})", "application/json");
        });
    site.start(false);
    auto test = manualTest(QStringLiteral("127.0.0.1"), site.portText());
    test->executaTeste();
    const QStringList lines = ownLines(test->log());
    // An exception adds one line of its own between the wait and the result, so the tail is four
    // lines long: wait, error text, step result and closing line. With a closed port the tail has
    // three, without an error text.
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[lines.size() - 4].startsWith(QStringLiteral("Espere")));
    EXPECT_FALSE(lines[lines.size() - 3].isEmpty());
    EXPECT_EQ(lines.mid(lines.size() - 2),
              (QStringList{QStringLiteral("**No se puede encontrar la receta**"), failedEnd}));
    EXPECT_EQ(test->activities(), (QList<State>{State::Passed, State::Failed, State::NotRun}));
    EXPECT_EQ(test->status(), State::Failed);
    EXPECT_FALSE(test->isRunning());
}

TEST_F(ConnectionTest, TheWaitGrowsByOneMarkPerInterval)
{
    // Delays every request by 400 ms; Unhandled then passes it on to the normal routes. With a
    // mark every 50 ms about eight marks fit into the first wait, and the check for five states
    // asks for just the bare line and four marks, which leaves room for a slow machine.
    site.server.beforeRouting([](const httplib::Request&, httplib::Response&) {
        std::this_thread::sleep_for(400ms);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    site.start();
    options.markInterval = 50ms;
    auto test = manualTest(QStringLiteral("127.0.0.1"), site.portText());
    // Every state of the waiting line, one list per wait.
    QList<QStringList> waits;
    // A line ending in "] Espere" begins a new wait. Later states are recognised by having that
    // whole line, time stamp included, as their prefix, so the waiting line must grow in place and
    // keep its first stamp.
    QObject::connect(test.get(), &TConnectionTest::logChanged, [&] {
        const QString last = test->log().last();
        if (last.endsWith(QStringLiteral("] Espere"))) {
            waits.append(QStringList{last});
        } else if (!waits.isEmpty() && last.startsWith(waits.last().first())) {
            waits.last().append(last);
        }
    });
    test->executaTeste();

    // One wait for the recipe and one for the artefact; the ping step has none.
    ASSERT_EQ(waits.size(), 2);
    for (const QStringList& wait : waits) {
        for (qsizetype i = 1; i < wait.size(); ++i) {
            const QString& before = wait[i - 1];
            ASSERT_EQ(wait[i].size(), before.size() + 1) << wait[i].toStdString();
            EXPECT_TRUE(wait[i].startsWith(before));
            // Marks alternate between a dot and a blank, chosen by the length of the full line
            // with its stamp: an odd length gets a dot, which makes it even, and the next mark is
            // then a blank.
            EXPECT_EQ(wait[i].back(), before.size() % 2 == 0 ? u' ' : u'.');
        }
    }
    // The answer takes 400 ms, the marks come every 50 ms.
    EXPECT_GE(waits.first().size(), 5);
    EXPECT_EQ(test->status(), State::Passed);
}

TEST_F(ConnectionTest, TheManualHostIsTrimmedAndWrittenIntoTheRecord)
{
    options.pingCommand = QStringList{QStringLiteral("false")};
    auto test = manualTest(QStringLiteral("  127.0.0.1 "), QStringLiteral("9090"));
    // These values are checked before executaTeste, as it is the constructor that trims the host
    // and updates the record.
    EXPECT_EQ(record.ip, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(record.porta, 9090);
    EXPECT_EQ(record.TipoConfiguracao, Type::tpManual);
    EXPECT_EQ(test->host(), QStringLiteral("http://127.0.0.1:9090/master-api/rest/"));
    test->executaTeste();
    EXPECT_EQ(ownLines(test->log()).mid(1, 2),
              (QStringList{QStringLiteral("Host: http://127.0.0.1:9090/master-api/rest/voltari/"
                                          "receita/BREVANT/ERPDEMO"),
                           manualType}));
}

TEST_F(ConnectionTest, TheTnsTypeWithoutHostHasAnEmptyHost)
{
    options.pingCommand = QStringList{QStringLiteral("false")};
    TConnectionTest test(record, Type::tpTNS, QString(), QStringLiteral("8180"), options);
    // A missing host is accepted at construction and leaves a gap before the port. The problem
    // shows up as a failed ping step, not as an exception.
    EXPECT_EQ(test.host(), QStringLiteral("http://:8180/master-api/rest/"));
    test.executaTeste();
    EXPECT_EQ(ownLines(test.log())[2],
              QStringLiteral("Tipo de Configuración del Host: MISMO IP DEL TNS"));
    EXPECT_EQ(test.activities().first(), State::Failed);
}

TEST_F(ConnectionTest, TheDefaultTypeTestsTheDefaultServiceUrl)
{
    site.start();
    // Has to be set before the object is built, because the host text is already checked before
    // the run.
    qputenv("VOLTARI_SERVICE_URL", site.serviceUrl().toUtf8());
    const MessageBoxRecorder boxes;
    // The net service name is in no TNS file: the logon fails and is shown, the default
    // service URL is still used.
    TConnectionTest test(record, Type::tpAutomatica, QStringLiteral("ignored"),
                         QStringLiteral("not a port"), options);
    EXPECT_EQ(boxes.texts.size(), 1);
    // For the default type the host and port arguments are ignored: "not a port" does not throw as
    // it would for a manual host, and the record keeps its address and port while its type is
    // updated.
    EXPECT_EQ(record.ip, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(record.porta, 1);
    EXPECT_EQ(record.TipoConfiguracao, Type::tpAutomatica);
    EXPECT_EQ(test.hostText(),
              site.serviceUrl() + QStringLiteral("voltari/receita/BREVANT/") + ServiceSite::schema);
    test.executaTeste();
    const QStringList lines = ownLines(test.log());
    EXPECT_EQ(lines[1], QStringLiteral("Host: ") + test.hostText());
    EXPECT_EQ(lines[2], QStringLiteral("Tipo de Configuración del Host: POR DEFECTO"));
    EXPECT_EQ(test.status(), State::Passed);
}

TEST_F(ConnectionTest, APortThatIsNoNumberMakesNoTest)
{
    // A copy taken before the call, to show that a rejected port leaves the record as it was. The
    // port has to be parsed before the host is written for this to hold.
    const TSQLOracleConnection before = record;
    EXPECT_THROW(manualTest(QStringLiteral("127.0.0.1"), QStringLiteral("90 90")),
                 std::invalid_argument);
    EXPECT_EQ(record.ip, before.ip);
    EXPECT_EQ(record.porta, before.porta);
}

TEST_F(ConnectionTest, AHostWithASchemeStopsBeforeTheSteps)
{
    auto test = manualTest(QStringLiteral("http://127.0.0.1"), QStringLiteral("9090"));
    // The scheme passes the constructor and is rejected by executaTeste after the opening, host
    // and type lines have been logged. The overall status is then Failed although every step is
    // still NotRun, so the status cannot be worked out from the steps alone. The running flag must
    // be cleared on this path too.
    EXPECT_THROW(test->executaTeste(), std::invalid_argument);
    EXPECT_EQ(ownLines(test->log()).size(), 3);
    EXPECT_EQ(test->activities(), (QList<State>{State::NotRun, State::NotRun, State::NotRun}));
    EXPECT_EQ(test->status(), State::Failed);
    EXPECT_FALSE(test->isRunning());
}

TEST_F(ConnectionTest, TheLogIsSavedLineByLineUnderTheProposedName)
{
    // Year, month, day, hour, minute and second are zero-padded and run together: 7 March 2024 at
    // 09:05:04 gives 20240307090504.
    EXPECT_EQ(TConnectionTest::proposedLogFileName(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 4)),
                                                   QStringLiteral("ERPDEMO")),
              QStringLiteral("20240307090504_ERPDEMO.log"));
    options.pingCommand = QStringList{QStringLiteral("false")};
    auto test = manualTest(QStringLiteral("127.0.0.1"), QStringLiteral("9090"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{14}_ERPDEMO\\.log$"))
                    .match(test->proposedLogFileName())
                    .hasMatch());
    test->executaTeste();
    const QString file =
        QString::fromStdString(makeTestFolder("logs").string()) + QStringLiteral("/test.log");
#ifndef _WIN32
    // As under a shared installation's file mask.
    const mode_t previous = ::umask(002);
#endif
    // Under mask 002 a new file would normally be readable by everyone and writable by the group,
    // so the owner-only permissions checked below must come from saveLog itself.
    test->saveLog(file);
#ifndef _WIN32
    ::umask(previous);
    // Qt reports the current user's rights next to the owner's. They are masked out so that the
    // comparison covers the owner, group and other bits alone.
    EXPECT_EQ(QFileInfo(file).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
#endif
    // Every line ends in CRLF on every platform, the last one included, and the text is UTF-8.
    EXPECT_EQ(QString::fromUtf8(readTestFile(file)),
              test->log().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

} // namespace
