#include "ProgramBoxes.h"
#include "RunningProgram.h"
#include "TestFiles.h"
#include "TestSandbox.h"
#include "Waiting.h"
#include "X11Desktop.h"
#include "shared/AppInstances.h"
#include "shared/LaunchIdentity.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iostream>
#include <thread>

namespace {

using namespace std::chrono_literals;

const QString repositoryUpdater =
    QStringLiteral("repository/BREVANT-BOOTSTRAP/APP/Voltari.bootstrap/Voltari.bootstrap.exe");

// An installation root with the real launcher; the updater is played by the stand-in client,
// which reports the parameters and working folder it was started with, then ends.
class Launcher : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x11desktop::available()) << "window tests need an X display (DISPLAY)";
        fRoot = QString::fromStdString(makeTestFolder("install").string()) + u'/';
        fReport = fRoot + QStringLiteral("updater-report.txt");
        ASSERT_TRUE(QFile::copy(QStringLiteral(VOLTARI_LAUNCHER_PATH), fRoot + launcherExeName));
        const QString boxes = QStringLiteral(VOLTARI_LAUNCHER_BOXES_PATH);
        ASSERT_TRUE(QFile::copy(boxes, fRoot + QFileInfo(boxes).fileName()));
    }

    void TearDown() override
    {
        if (HasFailure()) {
            std::cerr << x11desktop::describe();
        }
    }

    void putUpdater(const QString& relativePath)
    {
        QDir().mkpath(QFileInfo(fRoot + relativePath).path());
        ASSERT_TRUE(QFile::copy(QStringLiteral(VOLTARI_STANDIN_PATH), fRoot + relativePath));
    }

    std::unique_ptr<RunningProgram> launch(const std::vector<std::string>& arguments)
    {
        return std::make_unique<RunningProgram>(
            (fRoot + launcherExeName).toStdString(), arguments,
            std::vector<std::string>{"BREVANT_STANDIN_REPORT=" + fReport.toStdString(),
                                     "BREVANT_STANDIN_EXIT_CODE=0"});
    }

    // The report lines of the updater the launcher started.
    QStringList updaterReport()
    {
        EXPECT_TRUE(waitUntil([&] { return QFileInfo(fReport).size() > 0; }, 20s));
        return QString::fromUtf8(readTestFile(fReport)).split(u'\n', Qt::SkipEmptyParts);
    }

    // Another updater, registered and running, as the launcher sees one.
    std::unique_ptr<RunningProgram> runningUpdater()
    {
        const QString elsewhere = QString::fromStdString(makeTestFolder("other").string()) +
                                  QStringLiteral("/Voltari.bootstrap.exe");
        EXPECT_TRUE(QFile::copy(QStringLiteral(VOLTARI_STANDIN_PATH), elsewhere));
        auto updater = std::make_unique<RunningProgram>(
            elsewhere.toStdString(), std::vector<std::string>{},
            std::vector<std::string>{"BREVANT_STANDIN_NO_WINDOW=1"});
        const TAppInstances instances(appInstanceId);
        EXPECT_TRUE(waitUntil([&] { return instances.InstanceCount() == 1; }, 20s));
        return updater;
    }

    QString fRoot;
    QString fReport;
};

TEST_F(Launcher, RefreshesTheUpdaterAndHandsOverWithTheToken)
{
    putUpdater(repositoryUpdater);
    auto launcher = launch({});
    EXPECT_EQ(launcher->waitForExit(20s), 0);
    EXPECT_EQ(updaterReport(),
              (QStringList{QStringLiteral("param=") + launchToken,
                           QStringLiteral("cwd=") + fRoot + QStringLiteral("boot/shared"),
                           QStringLiteral("path=") + qEnvironmentVariable("PATH")}));
    EXPECT_EQ(readTestFile(fRoot + QStringLiteral("boot/shared/Voltari.bootstrap.exe")),
              readTestFile(fRoot + repositoryUpdater));
}

TEST_F(Launcher, PassesItsParametersAsWordsAndTheTokenOnce)
{
    putUpdater(repositoryUpdater);
    const std::string token = launchToken.toStdString();
    auto launcher = launch({"-RESTART", "/SCHEMA=ERP", token, "/LOGONDATABASE=two words"});
    EXPECT_EQ(launcher->waitForExit(20s), 0);
    EXPECT_EQ(
        updaterReport().mid(0, 5),
        (QStringList{QStringLiteral("param=-RESTART"), QStringLiteral("param=/SCHEMA=ERP"),
                     QStringLiteral("param=") + launchToken,
                     QStringLiteral("param=/LOGONDATABASE=two"), QStringLiteral("param=words")}));
}

TEST_F(Launcher, WithoutAnUpdaterInTheRepositoryTheCopyInBootSharedStarts)
{
    putUpdater(QStringLiteral("boot/shared/Voltari.bootstrap.exe"));
    const QByteArray before =
        readTestFile(fRoot + QStringLiteral("boot/shared/Voltari.bootstrap.exe"));
    auto launcher = launch({"/SCHEMA=ERP"});
    EXPECT_EQ(launcher->waitForExit(20s), 0);
    EXPECT_EQ(updaterReport().value(0), QStringLiteral("param=/SCHEMA=ERP"));
    EXPECT_EQ(readTestFile(fRoot + QStringLiteral("boot/shared/Voltari.bootstrap.exe")), before);
}

TEST_F(Launcher, ARunningUpdaterGetsTheWarningBoxAndExitCodeOne)
{
    putUpdater(repositoryUpdater);
    const auto updater = runningUpdater();
    auto launcher = launch({});
    EXPECT_EQ(answerBox(*launcher), "Parar atualizador?");
    EXPECT_EQ(launcher->waitForExit(20s), 1);
    EXPECT_FALSE(QFileInfo::exists(fRoot + QStringLiteral("boot/shared")));
}

TEST_F(Launcher, ARestartWaitsAboutASecondForTheOldUpdater)
{
    putUpdater(repositoryUpdater);
    {
        const auto updater = runningUpdater();
        QElapsedTimer clock;
        clock.start();
        auto launcher = launch({"-RESTART", "/SCHEMA=ERP", launchToken.toStdString()});
        EXPECT_EQ(answerBox(*launcher), "Parar atualizador?");
        EXPECT_GE(clock.elapsed(), 1000);
        EXPECT_EQ(launcher->waitForExit(20s), 1);
    }

    auto leaving = runningUpdater();
    auto launcher = launch({"-RESTART", "/SCHEMA=ERP", launchToken.toStdString()});
    std::this_thread::sleep_for(300ms);
    leaving->kill();
    EXPECT_EQ(launcher->waitForExit(20s), 0);
    // The refreshed updater gets the restart, the schema and the token, each once.
    EXPECT_EQ(updaterReport().filter(QStringLiteral("param=")),
              (QStringList{QStringLiteral("param=-RESTART"), QStringLiteral("param=/SCHEMA=ERP"),
                           QStringLiteral("param=") + launchToken}));
    EXPECT_EQ(readTestFile(fRoot + QStringLiteral("boot/shared/Voltari.bootstrap.exe")),
              readTestFile(fRoot + repositoryUpdater));
}

TEST_F(Launcher, NoUpdaterAnywhereIsAnErrorBoxAndExitCodeOne)
{
    auto launcher = launch({});
    EXPECT_EQ(answerBox(*launcher), "Brevant");
    EXPECT_EQ(launcher->waitForExit(20s), 1);
}

// A damaged installation without the box module still ends with the box's text on the error
// output, instead of hanging or crashing.
TEST_F(Launcher, WithoutItsBoxModuleTheBoxGoesToTheErrorOutput)
{
    const QString boxes = QStringLiteral(VOLTARI_LAUNCHER_BOXES_PATH);
    ASSERT_TRUE(QFile::remove(fRoot + QFileInfo(boxes).fileName()));
    QProcess launcher;
    launcher.start(fRoot + launcherExeName, {});
    ASSERT_TRUE(launcher.waitForFinished(20000));
    EXPECT_EQ(launcher.exitCode(), 1);
    EXPECT_THAT(QString::fromLocal8Bit(launcher.readAllStandardError()).toStdString(),
                testing::HasSubstr("Brevant: "));
}

} // namespace
