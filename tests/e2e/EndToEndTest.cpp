#include "EndToEnd.h"

#include "AdoptedProcesses.h"
#include "BoxText.h"
#include "QtPrinting.h"
#include "RecipeKey.h"
#include "ReleasePublisher.h"
#include "TestDesktop.h"
#include "TestFiles.h"
#include "TestSandbox.h"
#include "Waiting.h"
#include "distribution/FileManager.h"
#include "shared/LaunchIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The user's run log, each line without its time and process: "program: text".
QStringList runLogLines()
{
    QStringList lines;
    const QString log =
        Installation::roamingFolder() + QStringLiteral("/Imbriq S.A./Voltari/voltari.log");
    for (const QString& line : QString::fromUtf8(readTestFile(log)).split(u'\n')) {
        lines << line.section(u' ', 3);
    }
    return lines;
}

TEST_F(EndToEnd, AFirstRunDownloadsTheReleaseAndStartsTheClientFromItsVersionFolder)
{
    const platform::ProcessId client = runToClient();
    ASSERT_NE(client, 0u);
    expectClientOfTheVersionFolder(client);
    expectReleaseLaidOut();

    const QStringList log = runLogLines();
    expectInOrder(
        log, {QStringLiteral("Brevant: inicio de Brevant"),
              QStringLiteral("Brevant: fin de Brevant: código de salida 0"),
              QStringLiteral("Voltari.bootstrap: inicio de Voltari.bootstrap"),
              QStringLiteral("Voltari.bootstrap: fase selección: "),
              QStringLiteral("Voltari.bootstrap: elegidos: base STANDIN, esquema EMPRESA1"),
              QStringLiteral("Voltari.bootstrap: receta pedida a ") + fServiceUrl,
              QStringLiteral("Voltari.bootstrap: Bajando Artefactos..."),
              QStringLiteral("Voltari.bootstrap: fase descargas: "),
              QStringLiteral("Voltari.bootstrap: resultado: tpeOk"),
              QStringLiteral("Voltari.bootstrap: cliente iniciado"),
              QStringLiteral("Voltari.bootstrap: fin de Voltari.bootstrap: código de salida 0")});
    const QString all = log.join(u'\n');
    EXPECT_FALSE(all.contains(launchToken));
    EXPECT_FALSE(all.contains(QStringLiteral("KESTRUM"), Qt::CaseInsensitive));
}

TEST_F(EndToEnd, WithTheServerStoppedTheStoredRecipeAndTheRepositoryServe)
{
    adopted::end(runToClient());
    forgetClientReport();
    serviceStopped();
    // Only the repository can fill the version folder again.
    ASSERT_TRUE(QDir(versionFolder()).removeRecursively());

    const platform::ProcessId client = runToClient();
    ASSERT_NE(client, 0u);
    expectClientOfTheVersionFolder(client);
    expectReleaseLaidOut();
}

// Whoever may write the repository puts a program of theirs in the client's place and leaves its
// companion as the release wrote it: the next start runs the release's client all the same.
TEST_F(EndToEnd, AClientReplacedInTheRepositoryIsFetchedAgainAndNeverRun)
{
    adopted::end(runToClient());
    forgetClientReport();
    const QString repositoryClient = fRoot + QStringLiteral("repository/APP/brevant.exe");
    const QString companion = repositoryClient + QStringLiteral(".sha1");
    const QByteArray vouched = readTestFile(companion);
    ASSERT_FALSE(vouched.isEmpty());
    const QByteArray planted = readTestFile(repositoryClient) + QByteArrayLiteral("\nplanted\n");
    writeTestFile(repositoryClient, planted);
    // The site's log holds what every test of the run fetched.
    const std::size_t fetched = servedFor(QStringLiteral("/APP/brevant.exe")).size();

    const platform::ProcessId client = runToClient();
    ASSERT_NE(client, 0u);
    expectClientOfTheVersionFolder(client);
    expectReleaseLaidOut();
    EXPECT_EQ(runningProgram(client), readTestFile(fRelease + QStringLiteral("/APP/brevant.exe")));
    EXPECT_EQ(readTestFile(companion), vouched);
    EXPECT_EQ(servedFor(QStringLiteral("/APP/brevant.exe")).size(), fetched + 1);
}

TEST_F(EndToEnd, AnUpdaterKilledMidDownloadFetchesOnlyTheRestOnTheNextStart)
{
    const QByteArray data = randomBytes(32 * 1024 * 1024, 15);
    const QString fileUri = QStringLiteral("APP/limited/datos.bin");
    addToRelease(fileUri, data);
    publish();

    auto launcher = launch(shortcutArguments);
    EXPECT_EQ(launcher->waitForExit(30s), 0);
    const platform::ProcessId updater = confirmSelection();
    const QString partial =
        fRoot + QStringLiteral("repository/") + fileUri + QStringLiteral(".download");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(partial).size() >= data.size() / 3; }, 30s));
    adopted::end(updater);
    const qint64 kept = QFileInfo(partial).size();
    ASSERT_LT(kept, data.size());
    EXPECT_FALSE(QFileInfo::exists(fRoot + QStringLiteral("repository/") + fileUri));

    const platform::ProcessId client = runToClient();
    ASSERT_NE(client, 0u);
    expectClientOfTheVersionFolder(client);
    expectReleaseLaidOut();
    EXPECT_EQ(readTestFile(fRoot + QStringLiteral("repository/") + fileUri), data);
    EXPECT_EQ(readTestFile(versionFolder() + QStringLiteral("/datos.bin")), data);
    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_FALSE(QFileInfo::exists(partial + QStringLiteral(".validator")));
    // The killed transfer, then the rest only.
    const std::vector<Served> served = servedFor(QStringLiteral("/") + fileUri);
    ASSERT_EQ(served.size(), 2u) << [&] {
        std::string transfers = "kept " + std::to_string(kept) + "; served:";
        for (const Served& transfer : served) {
            transfers += " " + std::to_string(transfer.status) + " [" +
                         transfer.range.toStdString() + "] " + std::to_string(transfer.bytes);
        }
        return transfers + "\n" + runLogLines().join(u'\n').toStdString();
    }();
    EXPECT_EQ(served[1].status, 206);
    EXPECT_EQ(served[1].range, QStringLiteral("bytes=%1-").arg(kept));
    EXPECT_EQ(served[1].bytes, data.size() - kept);
}

// Three releases in a row, one per company of the workstation, while the client of another
// user's session (a registry of its own) still runs from the first release's folder.
TEST_F(EndToEnd, OlderVersionsGoOnceNoProgramRunsFromThem)
{
    const QString dropped = QStringLiteral("APP/lib/anterior.dll");
    addToRelease(dropped, "only in the first release");
    publish();
    adopted::end(runToClient());
    const QByteArray installedUpdater = readTestFile(fRoot + repositoryUpdater);

    const QString otherSession = QDir::fromNativeSeparators(
        QString::fromStdString(makeTestFolder("other-session").string()));
    std::vector<std::string> otherEnvironment = sessionEnvironment(otherSession);
    otherEnvironment.insert(otherEnvironment.end(),
                            {"BREVANT_STANDIN_NO_WINDOW=1", "BREVANT_STANDIN_REPORT="});
    auto otherClient =
        std::make_unique<RunningProgram>((versionFolder() + u'/' + brevantExeName).toStdString(),
                                         std::vector<std::string>{}, otherEnvironment);
    const TAppInstances otherRegistry(appInstanceId, sessionRegistryFolder(otherSession));
    ASSERT_TRUE(waitUntil([&] { return otherRegistry.InstanceCount() == 1; }, 30s));

    ASSERT_TRUE(QFile::remove(fRelease + u'/' + dropped));
    runTwoLaterReleases();

    const auto bootFolders = [&] {
        return QDir(fRoot + QStringLiteral("boot"))
            .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    };
    const QString droppedFile = fRoot + QStringLiteral("repository/") + dropped;
    EXPECT_EQ(bootFolders(), (QStringList{empresaVersion, QStringLiteral("10.2.0.2"),
                                          QStringLiteral("10.2.0.3"), QStringLiteral("shared")}));
    EXPECT_TRUE(QFileInfo::exists(droppedFile));

    otherClient.reset();
    adopted::end(runToClient(shortcutFor("EMPRESA3")));
    EXPECT_EQ(bootFolders(), (QStringList{QStringLiteral("10.2.0.2"), QStringLiteral("10.2.0.3"),
                                          QStringLiteral("shared")}));
    EXPECT_FALSE(QFileInfo::exists(droppedFile));
    EXPECT_FALSE(QFileInfo::exists(TFileManager::companionPath(droppedFile)));
    for (const QString& fileUri : releaseFiles) {
        const QString file = fRoot + QStringLiteral("repository/") + fileUri;
        EXPECT_EQ(readTestFile(file), readTestFile(fRelease + u'/' + fileUri));
        EXPECT_TRUE(QFileInfo::exists(TFileManager::companionPath(file))) << file.toStdString();
    }
    EXPECT_EQ(readTestFile(fRoot + repositoryUpdater), installedUpdater);
}

struct SiteDamage {
    const char* name;
    // The site keeps the file's bytes and gives its recipe another SHA-256 instead.
    bool otherSha256;
    // The box's line for the report library: it names the digest that refused its bytes.
    QString line;
};

class DamagedArtefact : public EndToEnd, public testing::WithParamInterface<SiteDamage> {};

TEST_P(DamagedArtefact, EndsInAnErrorBoxAndTheSelectionOpensAgain)
{
    const QString library = QStringLiteral("APP/lib/reportes.dll");
    if (GetParam().otherSha256) {
        editPublishedArtefact(library, [](QJsonObject& artefact) {
            artefact[QStringLiteral("sha256")] = QString(64, u'0');
        });
    } else {
        damageOnSite(library, "not the report library");
    }
    auto launcher = launch(shortcutArguments);
    EXPECT_EQ(launcher->waitForExit(30s), 0);
    const platform::ProcessId updater = confirmSelection();

    const platform::WindowHandle box = waitForWindow(updater, QStringLiteral("Voltari.bootstrap"));
    ASSERT_NE(box, 0u) << "no error box\n" << testdesktop::describe();
    EXPECT_EQ(waitForWindow(updater, selectionTitle, 0ms), 0u) << testdesktop::describe();
    expectInFront(updater, box);
    const QString shown = boxText(box);
    EXPECT_TRUE(shown.contains(QStringLiteral("No es posible descargar correctamente")) &&
                shown.contains(GetParam().line))
        << shown.toStdString();
    press(box, QStringLiteral("Return"));
    expectInOrder(runLogLines(),
                  {QStringLiteral("Voltari.bootstrap: resultado: tpeCorrompido: No es posible "
                                  "descargar correctamente"),
                   QStringLiteral("Voltari.bootstrap: caja de error \"Voltari.bootstrap\": No es "
                                  "posible descargar correctamente")});

    const platform::WindowHandle again = waitForWindow(updater, selectionTitle);
    ASSERT_NE(again, 0u) << "the selection did not open again";
    expectInFront(updater, again);
    press(again, QStringLiteral("Escape"));
    EXPECT_EQ(adopted::waitForExit(updater, 30s), 0);
    EXPECT_TRUE(registered(brevantExeName).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(fRoot + QStringLiteral("repository/APP/lib/reportes.dll")));
    EXPECT_FALSE(QFileInfo::exists(versionFolder() + QStringLiteral("/brevant.exe")));
}

INSTANTIATE_TEST_SUITE_P(
    Site, DamagedArtefact,
    testing::Values(SiteDamage{"OtherBytes", false, QStringLiteral("reportes *SHA1 ERROR!")},
                    SiteDamage{"OtherSha256", true, QStringLiteral("reportes *SHA256 ERROR!")}),
    [](const testing::TestParamInfo<SiteDamage>& info) { return info.param.name; });

TEST_F(EndToEnd, ADownloadedUpdaterRunsFromTheNextLauncherStart)
{
    const QByteArray renewed = renewedUpdater();
    const QByteArray installed = readTestFile(fRoot + repositoryUpdater);
    addToRelease(QStringLiteral("BREVANT-BOOTSTRAP/APP/Voltari.bootstrap/Voltari.bootstrap.exe"),
                 renewed);
    publish();

    adopted::end(runToClient());
    EXPECT_EQ(readTestFile(fRoot + repositoryUpdater), renewed);
    EXPECT_EQ(readTestFile(fRoot + QStringLiteral("boot/shared/Voltari.bootstrap.exe")), installed);

    forgetClientReport();
    auto launcher = launch(shortcutArguments);
    EXPECT_EQ(launcher->waitForExit(30s), 0);
    const platform::ProcessId updater = waitForRegistered(updaterExeName);
    ASSERT_NE(updater, 0u);
    EXPECT_EQ(runningProgram(updater), renewed);
    EXPECT_EQ(confirmSelection(), updater);
    const platform::ProcessId client = waitForClient();
    ASSERT_NE(client, 0u) << "the renewed updater did not start the client";
    expectClientOfTheVersionFolder(client);
    EXPECT_EQ(adopted::waitForExit(updater, 30s), 0);
}

// With signed releases the launcher runs the updater a signed recipe brought, and not one that
// was put into the repository afterwards, even with a companion that matches it.
TEST_F(EndToEnd, WithASignedReleaseOnlyTheUpdaterItListsIsRun)
{
    const RecipeKey vendor = makeRecipeKey(
        QString::fromStdString(makeTestFolder("vendor").string()), QStringLiteral("vendor"));
    qputenv("VOLTARI_RECIPE_PUBLIC_KEY", vendor.publicKey.toLatin1());
    const auto unset = qScopeGuard([] { qunsetenv("VOLTARI_RECIPE_PUBLIC_KEY"); });
    const QByteArray renewed = renewedUpdater();
    addToRelease(updaterRepositoryFolder + u'/' + updaterExeName, renewed);
    TReleasePublisher{QStringLiteral("BREVANT"),
                      QStringLiteral("Imbriq ERP"),
                      empresaVersion,
                      QStringLiteral("EMPRESA1"),
                      empresaVersion,
                      vendor.privateKeyFile}
        .publish(fRelease, fSite + QStringLiteral("/platform-api/rest"));

    adopted::end(runToClient());
    EXPECT_EQ(readTestFile(fRoot + repositoryUpdater), renewed);
    forgetClientReport();
    auto launcher = launch(shortcutArguments);
    EXPECT_EQ(launcher->waitForExit(30s), 0);
    const platform::ProcessId released = waitForRegistered(updaterExeName);
    ASSERT_NE(released, 0u);
    EXPECT_EQ(runningProgram(released), renewed);
    EXPECT_EQ(confirmSelection(), released);
    // The updater ends once it has seen the client's window; a client ended before that is a
    // failed start to it, and it would offer the selection again instead of ending.
    const platform::ProcessId client = waitForClient();
    ASSERT_NE(client, 0u);
    EXPECT_EQ(adopted::waitForExit(released, 30s), 0);
    adopted::end(client);

    // A script replaces the updater in the repository and rewrites its companion.
    const QByteArray replaced = renewed + QByteArrayLiteral("replaced by a script\n");
    putRepositoryUpdater(replaced);
    auto next = launch(shortcutArguments);
    EXPECT_EQ(next->waitForExit(30s), 0);
    const platform::ProcessId updater = waitForRegistered(updaterExeName, released);
    ASSERT_NE(updater, 0u);
    EXPECT_EQ(runningProgram(updater), renewed);
    EXPECT_EQ(readTestFile(fRoot + QStringLiteral("boot/shared/") + updaterExeName), renewed);
    const QStringList log = runLogLines();
    EXPECT_TRUE(std::any_of(log.cbegin(), log.cend(), [](const QString& line) {
        return line.startsWith(
                   QStringLiteral("Brevant: el actualizador del repositorio no se copió a "
                                  "boot/shared: ")) &&
               line.contains(QStringLiteral("SHA-256"));
    })) << log.join(u'\n').toStdString();
}

TEST_F(EndToEnd, ASecondLauncherWhileAnUpdaterRunsGetsItsBoxAndExitCodeOne)
{
    auto first = launch(shortcutArguments);
    EXPECT_EQ(first->waitForExit(30s), 0);
    const platform::ProcessId updater = waitForRegistered(updaterExeName);
    const platform::WindowHandle dialog = waitForWindow(updater, selectionTitle);
    ASSERT_NE(dialog, 0u);

    auto second = launch(shortcutArguments);
    const platform::WindowHandle box =
        waitForWindow(second->pid(), QStringLiteral("Parar atualizador?"));
    ASSERT_NE(box, 0u) << "the second launcher showed no box";
    // Qt's own button texts are Spanish too (the copy lists the buttons).
    const QString shown = boxText(box);
    EXPECT_TRUE(shown.contains(QStringLiteral("Aceptar"))) << shown.toStdString();
    press(box, QStringLiteral("Return"));
    EXPECT_EQ(second->waitForExit(30s), 1);
    EXPECT_EQ(registered(updaterExeName), QList<platform::ProcessId>{updater});

    press(dialog, QStringLiteral("Escape"));
    EXPECT_EQ(adopted::waitForExit(updater, 30s), 0);
}

TEST_F(EndToEnd, ARestartThroughTheLauncherEndsWithTheNewUpdaterRunningOnce)
{
    auto first = launch(shortcutArguments);
    EXPECT_EQ(first->waitForExit(30s), 0);
    const platform::ProcessId old = waitForRegistered(updaterExeName);
    const platform::WindowHandle dialog = waitForWindow(old, selectionTitle);
    ASSERT_NE(dialog, 0u);
    // A renewed updater has arrived in the repository, as a download leaves it.
    const QByteArray renewed = renewedUpdater();
    putRepositoryUpdater(renewed);

    // The restart as the updater asks for it: the launcher starts while the old updater is
    // still on its way out.
    auto restart = launch({"-RESTART", "/SCHEMA=EMPRESA1", launchToken.toStdString()});
    press(dialog, QStringLiteral("Escape"));
    EXPECT_EQ(adopted::waitForExit(old, 30s), 0);
    EXPECT_EQ(restart->waitForExit(30s), 0);

    const platform::ProcessId updater = waitForRegistered(updaterExeName, old);
    ASSERT_NE(updater, 0u) << "no updater after the restart";
    EXPECT_EQ(runningProgram(updater), renewed);
    const platform::WindowHandle again = waitForWindow(updater, selectionTitle);
    ASSERT_NE(again, 0u);
    EXPECT_EQ(registered(updaterExeName), QList<platform::ProcessId>{updater});
    press(again, QStringLiteral("Return"));

    const platform::ProcessId client = waitForClient();
    ASSERT_NE(client, 0u);
    EXPECT_EQ(
        clientReport().filter(QStringLiteral("param=")),
        (QStringList{QStringLiteral("param=-RESTART"), QStringLiteral("param=/SCHEMA=EMPRESA1"),
                     QStringLiteral("param=") + launchToken, QStringLiteral("param=/MONITOR")}));
    EXPECT_EQ(adopted::waitForExit(updater, 30s), 0);
    EXPECT_TRUE(registered(updaterExeName).isEmpty());
}

} // namespace
