#include "core/UpdaterEntry.h"

#include "BoxText.h"
#include "ProgramBoxes.h"
#include "QtPrinting.h"
#include "RunningProgram.h"
#include "TestDesktop.h"
#include "TestFiles.h"
#include "TestSandbox.h"
#include "Waiting.h"
#include "shared/AppInstances.h"
#include "shared/CommandLine.h"
#include "shared/LaunchIdentity.h"
#include "shared/MessageBox.h"
#include "shared/RunLog.h"
#include "tns/DefaultTnsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

struct Shown {
    TMessageBox::Icon icon;
    QString text;
};

class UpdaterEntry : public testing::Test {
protected:
    void SetUp() override
    {
        qunsetenv("VOLTARI_PATH");
        TMessageBox::setPresenter(
            [this](TMessageBox::Icon icon, const QString&, const QString& text) {
                fShown.push_back({icon, text});
            });
    }
    void TearDown() override { TMessageBox::setPresenter(nullptr); }

    int enter(const QStringList& parameters)
    {
        const TCommandLine line(QStringLiteral("Voltari.bootstrap.exe ") + parameters.join(u' '),
                                parameters);
        return runUpdaterEntry(line, QStringLiteral("/opt/erp/boot/shared/Voltari.bootstrap.exe"),
                               fInstances, [this] { ++fInitialized; });
    }

    std::vector<Shown> fShown;
    int fInitialized = 0;
    TAppInstances fInstances{appInstanceId};
};

TEST_F(UpdaterEntry, WithoutTheLaunchTokenItSaysSoAndTouchesNothing)
{
    EXPECT_EQ(enter({QStringLiteral("/SCHEMA=EMPRESA1")}), 2);
    ASSERT_EQ(fShown.size(), 1u);
    EXPECT_EQ(fShown[0].icon, TMessageBox::Icon::None);
    EXPECT_EQ(fShown[0].text, QStringLiteral("Atualizador não pode ser iniciado diretamente."));
    EXPECT_FALSE(qEnvironmentVariableIsSet("VOLTARI_PATH"));
    EXPECT_EQ(fInstances.InstanceCount(), 0);
    EXPECT_EQ(fInitialized, 0);
}

TEST_F(UpdaterEntry, WithTheTokenItSetsItsFolderRegistersAndRuns)
{
    // The token counts wherever it stands, even inside a longer parameter.
    EXPECT_EQ(enter({QStringLiteral("x") + launchToken + QStringLiteral("y")}), 0);
    EXPECT_TRUE(fShown.empty());
    // The program's folder in the system's own form (on Windows with its drive).
    EXPECT_EQ(
        qEnvironmentVariable("VOLTARI_PATH"),
        QDir::toNativeSeparators(
            QFileInfo(QStringLiteral("/opt/erp/boot/shared/Voltari.bootstrap.exe")).absolutePath() +
            u'/'));
    EXPECT_EQ(fInstances.InstanceCount(), 1);
    EXPECT_EQ(fInitialized, 1);
}

// The real program, under the X display.
class UpdaterProgram : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testdesktop::available()) << "window tests need an X display (DISPLAY)";
    }
};

TEST_F(UpdaterProgram, StartedDirectlyItShowsItsBoxAndEndsWithTwo)
{
    RunningProgram updater(VOLTARI_UPDATER_PATH, {"/SCHEMA=EMPRESA1"});
    EXPECT_EQ(answerBox(updater), "Voltari.bootstrap");
    EXPECT_EQ(updater.waitForExit(20s), 2);
    EXPECT_EQ(TAppInstances(appInstanceId).InstanceCount(), 0);
}

TEST_F(UpdaterProgram, ASecondUpdaterGivesWayToTheFirst)
{
    const QString first = QString::fromStdString(makeTestFolder("first").string()) +
                          QStringLiteral("/Voltari.bootstrap.exe");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VOLTARI_STANDIN_PATH), first));
    RunningProgram running(first.toStdString(), {}, {"BREVANT_STANDIN_NO_WINDOW=1"});
    const TAppInstances instances(appInstanceId);
    ASSERT_TRUE(waitUntil([&] { return instances.InstanceCount() == 1; }, 20s));

    RunningProgram second(VOLTARI_UPDATER_PATH, {launchToken.toStdString()});
    EXPECT_EQ(second.waitForExit(20s), 0);
    EXPECT_EQ(instances.ProcessIDs(), QList<platform::ProcessId>{running.pid()});
    // It says so, and its run ends in the log like any other.
    const QString log = QString::fromUtf8(readTestFile(TRunLog::filePath()));
    const QString pid = QStringLiteral("[%1] Voltari.bootstrap: ").arg(second.pid());
    EXPECT_TRUE(log.contains(pid + QStringLiteral("ya hay un actualizador o un Brevant en "
                                                  "ejecución: se le cede el paso")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(pid + QStringLiteral("fin de Voltari.bootstrap: código de salida 0")))
        << log.toStdString();
}

TEST_F(UpdaterProgram, AnErrorThatLeavesTheControllerIsShownAndEndsWithOne)
{
    // The roaming folder inside the profile, as the application's own TNS file must be.
    qputenv("XDG_DATA_HOME", (QDir::homePath() + QStringLiteral("/.local/share")).toUtf8());
    // An entry that never closes cannot be read: the selection cannot be prepared.
    writeTestFile(defaultTnsFileName(), "STANDIN = (DESCRIPTION = (ADDRESS = (HOST = 127.0.0.1)\n");
    RunningProgram updater(VOLTARI_UPDATER_PATH, {launchToken.toStdString()});
    const platform::WindowHandle box = waitForWindow(updater.pid(), QStringLiteral("Voltari"));
    ASSERT_NE(box, 0u) << "no error box";
    expectInFront(updater.pid(), box);
    const QString shown = boxText(box);
    EXPECT_TRUE(shown.contains(QStringLiteral("Archivo TNSNAMES.ORA dañado o corrompido.")));
    // Qt's own button texts are Spanish too (the copy lists the buttons).
    EXPECT_TRUE(shown.contains(QStringLiteral("Aceptar"))) << shown.toStdString();
    press(box, QStringLiteral("Return"));
    // 1, not the 128 + signal of a program that died on its way out.
    EXPECT_EQ(updater.waitForExit(20s), 1);
}

} // namespace
