#include "shared/ExecApp.h"

#include "Programs.h"
#include "QtPrinting.h"
#include "RunningProgram.h"
#include "TestDesktop.h"
#include "TestSandbox.h"
#include "Waiting.h"
#include "platform/Processes.h"
#include "shared/AppInstances.h"
#include "shared/LaunchIdentity.h"

#include <QFile>
#include <QProcessEnvironment>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto quickPoll = 50ms;

class ExecApp : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testdesktop::available()) << "window tests need an X display (DISPLAY)";
    }
    void TearDown() override
    {
        if (HasFailure()) {
            std::cerr << testdesktop::describe();
        }
        // Every program a test started stops with it.
        for (const platform::ProcessId pid : fStarted.ProcessIDs()) {
            killProcess(pid);
        }
    }

    // The stand-in client registers itself, which is how the test finds what it started.
    platform::ProcessId startedClient() const
    {
        const QList<platform::ProcessId> ids = fStarted.ProcessIDs();
        return ids.isEmpty() ? 0 : ids.last();
    }

    void setClientBehaviour(const char* name, const QByteArray& value)
    {
        qputenv(name, value);
        fVariables.push_back(name);
    }

    ~ExecApp() override
    {
        for (const char* name : fVariables) {
            qunsetenv(name);
        }
    }

    TAppInstances fStarted{appInstanceId};
    std::vector<const char*> fVariables;
};

TEST_F(ExecApp, AProgramWhoseWindowAppearsEndsTheWaitWithoutError)
{
    TExecApp runner(nullptr, quickPoll, 400);
    runner.ExecAndWaitUntilShow(standinClientProgram(), QStringLiteral("/SCHEMA=ERP /MONITOR"), 1);
    EXPECT_EQ(runner.AppErrors(), QString());
    EXPECT_LT(runner.EnlapsedTime(), 20000u);
    const platform::ProcessId client = startedClient();
    ASSERT_NE(client, 0u);
    EXPECT_TRUE(platform::isProcessAlive(client));
    const std::vector<platform::WindowHandle> windows = platform::visibleTopLevelWindows(client);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(testdesktop::windowTitle(windows[0]), "Imbriq ERP - /SCHEMA=ERP /MONITOR");
}

TEST_F(ExecApp, AWindowThatIsThereAtOnceEndsTheWaitBeforeAnyPause)
{
    setClientBehaviour("BREVANT_STANDIN_EXIT_CODE", "0");
    TExecApp runner(nullptr, 10s, 151, [](platform::ProcessId) { return true; });
    runner.ExecAndWaitUntilShow(standinClientProgram(), QString(), 1);
    EXPECT_EQ(runner.AppErrors(), QString());
    EXPECT_LT(runner.EnlapsedTime(), 5000u);
}

TEST_F(ExecApp, AProgramEndingBeforeAnyWindowReportsItsExitCode)
{
    const struct {
        QByteArray code;
        QString errors;
    } rows[] = {{"3", QStringLiteral("ExitCode = 3")}, {"0", QString()}};
    for (const auto& row : rows) {
        setClientBehaviour("BREVANT_STANDIN_EXIT_CODE", row.code);
        TExecApp runner(nullptr, quickPoll, 400);
        runner.ExecAndWaitUntilShow(standinClientProgram(), QString(), 1);
        EXPECT_EQ(runner.AppErrors(), row.errors) << row.code.toStdString();
        EXPECT_LT(runner.EnlapsedTime(), 20000u);
    }
}

TEST_F(ExecApp, OnlyAHiddenWindowTimesOutAndTheProgramKeepsRunning)
{
    setClientBehaviour("BREVANT_STANDIN_HIDDEN_WINDOW", "1");
    TExecApp runner(nullptr, quickPoll, 20);
    runner.ExecAndWaitUntilShow(standinClientProgram(), QString(), 1);
    EXPECT_EQ(runner.AppErrors(), QStringLiteral("TimeOut"));
    EXPECT_GE(runner.EnlapsedTime(), 20u * 50u);
    const platform::ProcessId client = startedClient();
    ASSERT_NE(client, 0u);
    EXPECT_TRUE(platform::isProcessAlive(client));
}

TEST_F(ExecApp, AProgramPathWithBlanksAndItsParametersArriveUnchanged)
{
    const fs::path folder = makeTestFolder("Imbriq ERP") / "boot" / "10.2 final";
    fs::create_directories(folder);
    const fs::path client = folder / "brevant.exe";
    fs::copy_file(standinClientProgram().toStdString(), client);
    const QString report = QString::fromStdString((folder / "report.txt").string());
    setClientBehaviour("BREVANT_STANDIN_REPORT", report.toUtf8());

    TExecApp runner(nullptr, quickPoll, 400);
    runner.ExecAndWaitUntilShow(QString::fromStdString(client.string()),
                                QStringLiteral("/LOGONDATABASE=PROD  /SCHEMA=\"A B\" /MONITOR"), 1);
    EXPECT_EQ(runner.AppErrors(), QString());
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    EXPECT_EQ(lines.mid(0, 3), (QList<QByteArray>{"param=/LOGONDATABASE=PROD", "param=/SCHEMA=A B",
                                                  "param=/MONITOR"}));
}

TEST_F(ExecApp, TheProgramLacksNoVariableOfTheStartersEnvironment)
{
    const std::string dump = (makeTestFolder("exec-env") / "env.txt").string();
    TExecApp runner(nullptr, quickPoll, 400);
    runner.ExecAndWaitUntilShow(probeProgram(),
                                QStringLiteral("env ") + QString::fromStdString(dump), 1);
    EXPECT_EQ(runner.AppErrors(), QString());

    QFile file(QString::fromStdString(dump));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList childEntries = QString::fromUtf8(file.readAll()).split(QChar(u'\0'));
    QStringList ownEntries = QProcessEnvironment::systemEnvironment().toStringList();
    childEntries.sort();
    ownEntries.sort();
    EXPECT_EQ(childEntries, ownEntries);
}

// The ERP client and every other program lose the updater's secrets; the launcher, which starts
// the next updater, keeps them.
TEST_F(ExecApp, OnlyOurOwnProgramsGetTheUpdatersSecrets)
{
    setClientBehaviour("VOLTARI_ORACLE_PASSWORD", "oracle s3cret");
    setClientBehaviour("VOLTARI_PROXY_URL", "socks5://ana:proxy:s3cret@127.0.0.1:1080");
    setClientBehaviour("HTTP_PROXY", "http://ana:proxy%20s3cret@127.0.0.1:3128");
    setClientBehaviour("all_proxy", "ana:s3cret@127.0.0.1:3128");
    setClientBehaviour("VOLTARI_SERVICE_URL", "http://127.0.0.1:8180/platform-api/rest/");
    const auto childEnvironment = [](bool ownProgram) {
        const std::string dump = (makeTestFolder("exec-secrets") / "env.txt").string();
        TExecApp runner(nullptr, quickPoll, 400);
        if (ownProgram) {
            runner.startsOwnProgram();
        }
        EXPECT_EQ(runner.ExecAndWaitForExit(probeProgram(),
                                            {QStringLiteral("env"), QString::fromStdString(dump)}),
                  0);
        QFile file(QString::fromStdString(dump));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QStringList entries = QString::fromUtf8(file.readAll()).split(QChar(u'\0'));
        entries.sort();
        return entries;
    };

    QStringList expected = QProcessEnvironment::systemEnvironment().toStringList();
    expected.sort();
    EXPECT_EQ(childEnvironment(true), expected);

    expected.removeOne(QStringLiteral("VOLTARI_ORACLE_PASSWORD=oracle s3cret"));
    expected.removeOne(
        QStringLiteral("VOLTARI_PROXY_URL=socks5://ana:proxy:s3cret@127.0.0.1:1080"));
    expected.removeOne(QStringLiteral("all_proxy=ana:s3cret@127.0.0.1:3128"));
    expected.replaceInStrings(QStringLiteral("HTTP_PROXY=http://ana:proxy%20s3cret@"),
                              QStringLiteral("HTTP_PROXY=http://"));
    EXPECT_EQ(childEnvironment(false), expected);
}

TEST_F(ExecApp, AProgramThatCannotStartRaisesAndNoWaitBegins)
{
    TExecApp runner(nullptr, quickPoll, 400);
    const QString missing =
        QString::fromStdString((makeTestFolder("exec-missing") / "brevant.exe").string());
    EXPECT_THROW(runner.ExecAndWaitUntilShow(missing, QString(), 1), platform::ProcessStartError);
}

TEST_F(ExecApp, AStartedProgramOutlivesTheRunnerAndItsStarter)
{
    setClientBehaviour("BREVANT_STANDIN_NO_WINDOW", "1");
    {
        TExecApp runner;
        runner.Exec(standinClientProgram(), QString(), 1);
    }
    ASSERT_TRUE(waitUntil([&] { return startedClient() != 0; }, 20s));
    EXPECT_TRUE(platform::isProcessAlive(startedClient()));
    killProcess(startedClient());

    RunningProgram starter(probeProgram().toStdString(),
                           {"exec", standinClientProgram().toStdString()});
    EXPECT_EQ(starter.waitForExit(20s), 0);
    ASSERT_TRUE(waitUntil([&] { return fStarted.InstanceCount() == 1; }, 20s));
    EXPECT_TRUE(platform::isProcessAlive(startedClient()));
}

} // namespace
