#include "AdoptedProcesses.h"
#include "EndToEnd.h"
#include "QtPrinting.h"
#include "RunningProgram.h"
#include "TestFiles.h"
#include "TestSandbox.h"
#include "Waiting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrl>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using namespace std::chrono_literals;

// An unattended prefetch as a scheduled task runs it: no display in its environment, its
// standard output read.
class Prefetch : public EndToEnd {
protected:
    // Holds the non-empty lines of standard output only; standard error appears just in the
    // message of a launcher that crashed.
    struct Run {
        int exitCode = -1;
        QStringList output;
    };

    Run prefetch(const QStringList& arguments) const
    {
        return withoutDisplay(QStringList{prefetchOption} + arguments);
    }

    // The launcher started with these arguments and no display in its environment.
    Run withoutDisplay(const QStringList& arguments) const
    {
        QProcess launcher;
        startWithoutDisplay(launcher, arguments);
        return ended(launcher);
    }

    // `session` names a login session of its own (the instance registry is per session).
    void startWithoutDisplay(QProcess& launcher, const QStringList& arguments,
                             const QString& session = QString()) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            environment.remove(QString::fromLatin1(name));
        }
        if (!session.isEmpty()) {
            QDir().mkpath(session);
            QFile::setPermissions(session, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner);
            for (const char* name : {"XDG_RUNTIME_DIR", "TEMP", "TMP"}) {
                environment.insert(QString::fromLatin1(name), QDir::toNativeSeparators(session));
            }
        }
        launcher.setProcessEnvironment(environment);
        launcher.start(fRoot + launcherExeName, arguments);
    }

    static Run ended(QProcess& launcher)
    {
        EXPECT_TRUE(launcher.waitForFinished(90'000)) << "the launcher did not end";
        EXPECT_EQ(launcher.exitStatus(), QProcess::NormalExit)
            << launcher.readAllStandardError().toStdString();
        Run run{launcher.exitCode(),
                QString::fromUtf8(launcher.readAllStandardOutput())
                    .split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts)};
        return run;
    }

    // The schema cannot be left out: with the database alone the prefetch ends with code 3, as the
    // case WithoutTheSchema shows.
    static QStringList shortcut()
    {
        return {QStringLiteral("/LOGONDATABASE=STANDIN"), QStringLiteral("/SCHEMA=EMPRESA1")};
    }

    // How often the site served each file of the release.
    std::vector<std::size_t> artefactRequests() const
    {
        // The counts follow the order of releaseFiles and are running totals, so two equal results
        // mean that nothing was served in between.
        std::vector<std::size_t> counts;
        for (const QString& fileUri : releaseFiles) {
            counts.push_back(
                servedFor(QUrl(fServiceUrl).path() + QStringLiteral("file/download/") + fileUri)
                    .size());
        }
        return counts;
    }

    // The updater in use, as opposed to the downloaded one at repositoryUpdater. Comparing both
    // tells whether a new updater was only fetched or has also been put in place.
    QString sharedUpdater() const
    {
        return fRoot + QStringLiteral("boot/shared/") + updaterExeName;
    }

    // Prefetches released at once, each in a login session of its own.
    std::vector<std::unique_ptr<QProcess>> startSessions(int count) const
    {
        const QString sessions = QString::fromStdString(makeTestFolder("sessions").string());
        std::vector<std::unique_ptr<QProcess>> launchers;
        for (int session = 0; session < count; ++session) {
            launchers.push_back(std::make_unique<QProcess>());
            startWithoutDisplay(*launchers.back(), QStringList{prefetchOption} + shortcut(),
                                sessions + QStringLiteral("/%1").arg(session));
        }
        return launchers;
    }

    // The programs of the workstation's users ask the installation's update agent from now on.
    void giveTheInstallationToAnAgent()
    {
#ifdef _WIN32
        fAgentSocket =
            QStringLiteral("voltari-e2e-agent-%1").arg(QCoreApplication::applicationPid());
#else
        fAgentSocket =
            QString::fromStdString(makeTestFolder("agent").string()) + QStringLiteral("/agent");
#endif
        qputenv("VOLTARI_UPDATE_AGENT", fAgentSocket.toUtf8());
    }

    // The agent as the system runs it: the updater in boot/shared with --agent. Answers once it
    // listens.
    std::unique_ptr<QProcess> startAgent() const
    {
        auto agent = std::make_unique<QProcess>();
        agent->setProcessChannelMode(QProcess::MergedChannels);
        agent->start(sharedUpdater(), {agentOption});
        QString output;
        EXPECT_TRUE(waitUntil(
            [&] {
                agent->waitForReadyRead(50);
                output += QString::fromUtf8(agent->readAll());
                return output.contains(QStringLiteral("a la escucha"));
            },
            30s))
            << output.toStdString();
        fAgentOutput += output;
        return agent;
    }

    void TearDown() override
    {
        qunsetenv("VOLTARI_UPDATE_AGENT");
        EndToEnd::TearDown();
    }

    QString fAgentSocket;
    mutable QString fAgentOutput;
};

TEST_F(Prefetch, WithoutADisplayItLaysOutTheReleaseAndTheNextStartDownloadsNothing)
{
    // The release also brings a new updater, which the prefetch reports and leaves for the next
    // start of the launcher.
    const QByteArray installed = readTestFile(sharedUpdater());
    const QByteArray renewed = renewedUpdater();
    addToRelease(updaterRepositoryFolder + u'/' + updaterExeName, renewed);
    publish();

    const Run run = prefetch(shortcut());
    EXPECT_EQ(run.exitCode, 0) << run.output.join(u'\n').toStdString();
    expectInOrder(run.output,
                  {QStringLiteral("inicio de Brevant"),
                   QStringLiteral("inicio de Voltari.bootstrap"),
                   QStringLiteral("esquema EMPRESA1: versión 10.2.0.1"),
                   QStringLiteral("elegidos: base STANDIN, esquema EMPRESA1"),
                   QStringLiteral("receta pedida a ") + fServiceUrl,
                   QStringLiteral("Bajando Artefactos..."), QStringLiteral("resultado: tpeOk"),
                   QStringLiteral("Hay un actualizador nuevo en el repositorio"),
                   QStringLiteral("Versión lista en ") + QDir::toNativeSeparators(versionFolder()),
                   QStringLiteral("descarga anticipada: hecha (código de salida 0)"),
                   QStringLiteral("fin de Voltari.bootstrap: código de salida 0"),
                   QStringLiteral("fin de Brevant: código de salida 0")});
    EXPECT_FALSE(run.output.join(u'\n').contains(launchToken));
    expectReleaseLaidOut();
    EXPECT_EQ(readTestFile(fRoot + repositoryUpdater), renewed);
    EXPECT_EQ(readTestFile(sharedUpdater()), installed);
    EXPECT_TRUE(registered(brevantExeName).isEmpty()) << "the prefetch started the client";
    EXPECT_FALSE(QFileInfo::exists(fReport)) << "the prefetch started the client";
    EXPECT_TRUE(registered(updaterExeName).isEmpty());

    const std::vector<std::size_t> fetched = artefactRequests();
    EXPECT_EQ(fetched, std::vector<std::size_t>(releaseFiles.size(), 1));
    const platform::ProcessId client = runToClient();
    ASSERT_NE(client, 0u);
    expectClientOfTheVersionFolder(client);
    EXPECT_EQ(artefactRequests(), fetched) << "the start after the prefetch downloaded again";
}

// Eight sessions of one user at 8 a.m. (or users of a root they share) see each other in no
// instance registry: they take turns at the installation's lock, and those that come later find
// the release laid out by the first; the store they all wrote stays whole.
TEST_F(Prefetch, SessionsAtOnceDownloadEachArtefactOnceBetweenThem)
{
    const QByteArray data = randomBytes(8 * 1024 * 1024, 29);
    // A name of its own: the site's log, which other cases count in, holds every case's fetches.
    addToRelease(QStringLiteral("APP/limited/sesiones.bin"), data);
    publish();

    const std::vector<std::unique_ptr<QProcess>> launchers = startSessions(8);
    QStringList outputs;
    int waited = 0;
    for (const auto& launcher : launchers) {
        const Run run = ended(*launcher);
        const QString output = run.output.join(u'\n');
        EXPECT_EQ(run.exitCode, 0) << output.toStdString();
        // Those that met another at work: the case is not won by one ending before the next.
        waited += output.contains(
            QStringLiteral("esperando a otro programa que actualiza esta instalación"));
        outputs << output;
    }
    EXPECT_GE(waited, 1) << outputs.join(QStringLiteral("\n----\n")).toStdString();
    expectReleaseLaidOut();
    EXPECT_EQ(artefactRequests(), std::vector<std::size_t>(releaseFiles.size(), 1));

    expectStoreWhole();
}

// With the installation given to the machine's update agent, the sessions ask it: it downloads
// each artefact once for all of them and answers each with the version folder.
TEST_F(Prefetch, SessionsAtOnceThroughTheAgentShareItsOneDownload)
{
    const QByteArray data = randomBytes(8 * 1024 * 1024, 31);
    addToRelease(QStringLiteral("APP/limited/agente-sesiones.bin"), data);
    publish();
    giveTheInstallationToAnAgent();
    const std::unique_ptr<QProcess> agent = startAgent();

    const std::vector<std::unique_ptr<QProcess>> launchers = startSessions(8);
    for (const auto& launcher : launchers) {
        const Run run = ended(*launcher);
        const QString output = run.output.join(u'\n');
        EXPECT_EQ(run.exitCode, 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("pedida al servicio de actualización")))
            << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("Versión lista en ") +
                                    QDir::toNativeSeparators(versionFolder())))
            << output.toStdString();
    }
    expectReleaseLaidOut();
    EXPECT_EQ(readTestFile(versionFolder() + QStringLiteral("/agente-sesiones.bin")), data);
    EXPECT_EQ(artefactRequests(), std::vector<std::size_t>(releaseFiles.size(), 1));
    agent->waitForReadyRead(100);
    fAgentOutput += QString::fromUtf8(agent->readAll());
    EXPECT_EQ(fAgentOutput.count(QStringLiteral("pide la versión ") + empresaVersion), 8)
        << fAgentOutput.toStdString();
    // Those asking while the first download ran joined it.
    EXPECT_TRUE(
        fAgentOutput.contains(QRegularExpression(QStringLiteral("tpeOk \\([2-8] programas\\)"))))
        << fAgentOutput.toStdString();
}

// The system restarts an agent that was killed; the programs that were waiting for it ask the
// new one, which takes the download up where it stopped.
TEST_F(Prefetch, AnAgentKilledMidDownloadIsAskedAgainOnceTheSystemRestartsIt)
{
    if (runsUnderWine()) {
        GTEST_SKIP() << "Wine keeps a killed program's pipe for a while: the asking program's new "
                        "connection can land on it and hear nothing (it then ends with the "
                        "silence text after 30 s)";
    }
    const QByteArray data = randomBytes(32 * 1024 * 1024, 37);
    const QString fileUri = QStringLiteral("APP/limited/agente.bin");
    addToRelease(fileUri, data);
    publish();
    giveTheInstallationToAnAgent();
    std::unique_ptr<QProcess> agent = startAgent();

    QProcess launcher;
    startWithoutDisplay(launcher, QStringList{prefetchOption} + shortcut());
    const QString partial =
        fRoot + QStringLiteral("repository/") + fileUri + QStringLiteral(".download");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(partial).size() >= data.size() / 3; }, 30s));
    agent->kill();
    ASSERT_TRUE(agent->waitForFinished(10'000));
    agent = startAgent();

    const Run run = ended(launcher);
    const QString output = run.output.join(u'\n');
    EXPECT_EQ(run.exitCode, 0) << output.toStdString();
    EXPECT_TRUE(
        output.contains(QStringLiteral("el servicio de actualización se reinició; continuando...")))
        << output.toStdString();
    EXPECT_EQ(readTestFile(versionFolder() + QStringLiteral("/agente.bin")), data);
    const std::vector<Served> served = servedFor(QStringLiteral("/") + fileUri);
    ASSERT_EQ(served.size(), 2u) << [&] {
        std::string transfers = "served:";
        for (const Served& transfer : served) {
            transfers += " " + std::to_string(transfer.status) + " [" +
                         transfer.range.toStdString() + "] " + std::to_string(transfer.bytes);
        }
        return transfers + "\n" + output.toStdString() + "\n---- agents:\n" +
               fAgentOutput.toStdString();
    }();
    EXPECT_EQ(served[1].status, 206);
}

#ifdef _WIN32
// A service of the system as the per-machine installation registers the agent: started and
// stopped by the service manager, its settings in the machine's store (HKLM, of the suite's
// throwaway Wine prefix), removed again at the end.
class InstalledService final {
public:
    InstalledService(const wchar_t* name, const std::wstring& commandLine)
        : fName(name)
        , fManager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS))
    {
        if (fManager != nullptr) {
            fService =
                CreateServiceW(fManager, name, name, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                               SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, commandLine.c_str(),
                               nullptr, nullptr, nullptr, nullptr, nullptr);
        }
    }
    ~InstalledService()
    {
        if (fService != nullptr) {
            stop();
            DeleteService(fService);
            CloseServiceHandle(fService);
        }
        if (fManager != nullptr) {
            CloseServiceHandle(fManager);
        }
    }
    bool installed() const { return fService != nullptr; }
    bool start() { return StartServiceW(fService, 0, nullptr) && reaches(SERVICE_RUNNING); }
    bool stop()
    {
        SERVICE_STATUS status{};
        ControlService(fService, SERVICE_CONTROL_STOP, &status);
        return reaches(SERVICE_STOPPED);
    }
    DWORD exitCode() const
    {
        SERVICE_STATUS status{};
        QueryServiceStatus(fService, &status);
        return status.dwWin32ExitCode;
    }

private:
    bool reaches(DWORD state) const
    {
        return waitUntil(
            [&] {
                SERVICE_STATUS status{};
                return QueryServiceStatus(fService, &status) && status.dwCurrentState == state;
            },
            30s);
    }

    std::wstring fName;
    SC_HANDLE fManager = nullptr;
    SC_HANDLE fService = nullptr;
};

// Values of the machine's own store (the sandbox gives this process a stand-in for it; the
// service and the programs read the real one), removed when the object goes.
class MachineSettings final {
public:
    MachineSettings()
    {
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Imbriq S.A.\\Imbriq ERP", 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &fKey, nullptr);
    }
    ~MachineSettings()
    {
        for (const std::wstring& name : fNames) {
            RegDeleteValueW(fKey, name.c_str());
        }
        RegCloseKey(fKey);
    }
    void set(const wchar_t* name, const QString& value)
    {
        const std::wstring text = value.toStdWString();
        RegSetValueExW(fKey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
        fNames.emplace_back(name);
    }

private:
    HKEY fKey = nullptr;
    std::vector<std::wstring> fNames;
};

TEST_F(Prefetch, ThroughTheAgentRunByWindowsServiceManager)
{
    giveTheInstallationToAnAgent();
    MachineSettings machine;
    machine.set(L"AgenteActualizacion", fAgentSocket);
    machine.set(L"ServicoAppUrl", fServiceUrl);
    InstalledService service(L"imbriq-erp-agent",
                             L"\"" + QDir::toNativeSeparators(sharedUpdater()).toStdWString() +
                                 L"\" --agent");
    ASSERT_TRUE(service.installed()) << GetLastError();
    ASSERT_TRUE(service.start()) << GetLastError();

    const Run run = prefetch(shortcut());
    const QString output = run.output.join(u'\n');
    EXPECT_EQ(run.exitCode, 0) << output.toStdString();
    EXPECT_TRUE(
        output.contains(QStringLiteral("pedida al servicio de actualización ") + fAgentSocket))
        << output.toStdString();
    expectReleaseLaidOut();
    EXPECT_TRUE(service.stop()) << "the service did not stop when asked";
    EXPECT_EQ(service.exitCode(), static_cast<DWORD>(NO_ERROR));
}
#endif

TEST_F(Prefetch, WithoutItsAgentTheProgramSaysSoAndEndsWithItsCode)
{
    giveTheInstallationToAnAgent();
    const Run run = prefetch(shortcut());
    const QString output = run.output.join(u'\n');
    EXPECT_EQ(run.exitCode, 11) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("El servicio de actualización de esta instalación "
                                               "no responde (no se pudo conectar con ") +
                                fAgentSocket))
        << output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(versionFolder())) << "the program wrote the installation itself";
}

// A vendor signs the release with the publisher program and gives workstations the public key
// it prints; the prefetch then takes only recipes that key vouches for, from the site or the
// store.
TEST_F(Prefetch, TakesOnlyRecipesTheVendorsKeyVouchesFor)
{
    const QString key =
        QString::fromStdString(makeTestFolder("vendor").string()) + QStringLiteral("/recipes.pem");
    ASSERT_EQ(QProcess::execute(QStringLiteral("openssl"),
                                {QStringLiteral("genpkey"), QStringLiteral("-algorithm"),
                                 QStringLiteral("ed25519"), QStringLiteral("-out"), key}),
              0);
    QProcess printer;
    printer.start(QStringLiteral(VOLTARI_PUBLISH_PATH), {QStringLiteral("--public-key"), key});
    ASSERT_TRUE(printer.waitForFinished());
    ASSERT_EQ(printer.exitCode(), 0) << printer.readAllStandardError().toStdString();
    // Trimmed, because the line end would otherwise count in the length and become part of the
    // exported value.
    const QByteArray publicKey = printer.readAllStandardOutput().trimmed();
    ASSERT_EQ(publicKey.size(), 44);
    const QString recipe = fSite +
                           QStringLiteral("/platform-api/rest/voltariinterno/receita/BREVANT/") +
                           empresaVersion;
    // Publishes the same files under the same version over the unsigned release from SetUp.
    ASSERT_EQ(
        QProcess::execute(QStringLiteral(VOLTARI_PUBLISH_PATH),
                          {QStringLiteral("--sign-key"), key, fRelease,
                           fSite + QStringLiteral("/platform-api/rest"), QStringLiteral("BREVANT"),
                           empresaVersion, QStringLiteral("Imbriq ERP"), QStringLiteral("EMPRESA1"),
                           empresaVersion}),
        0);
    // Separates a publisher that wrote no signature from a prefetch that did not ask for one.
    ASSERT_TRUE(QFileInfo::exists(recipe + QStringLiteral(".sig")));
    qputenv("VOLTARI_RECIPE_PUBLIC_KEY", publicKey);
    // Also runs when an ASSERT returns early, so that a later test in this process is not held to
    // this key.
    const auto unset = qScopeGuard([] { qunsetenv("VOLTARI_RECIPE_PUBLIC_KEY"); });

    // Besides proving that a good signature is accepted, this run leaves the recipe in the local
    // store, which the next run depends on.
    const Run signedRun = prefetch(shortcut());
    EXPECT_EQ(signedRun.exitCode, 0) << signedRun.output.join(u'\n').toStdString();
    expectInOrder(signedRun.output, {QStringLiteral("receta pedida a ") + fServiceUrl,
                                     QStringLiteral("firma pedida a ") + fServiceUrl,
                                     QStringLiteral("resultado: tpeOk")});
    expectReleaseLaidOut();
    EXPECT_EQ(servedFor(QUrl(fServiceUrl).path() +
                        QStringLiteral("voltariinterno/receita/BREVANT/") + empresaVersion +
                        QStringLiteral(".sig"))
                  .size(),
              1u);

    // The recipe changed on the site after it was signed: the stored one serves.
    QByteArray changed = readTestFile(recipe);
    // The length stays the same and only a letter changes, while the .sig file is left as it was.
    // The recipe is still readable, so it takes the signature to refuse it.
    changed.replace("Imbriq ERP", "Imbriq ERQ");
    writeTestFile(recipe, changed);
    const Run storedRun = prefetch(shortcut());
    EXPECT_EQ(storedRun.exitCode, 0) << storedRun.output.join(u'\n').toStdString();
    expectInOrder(storedRun.output,
                  {QStringLiteral("receta del servicio: La firma de la receta no es válida"),
                   QStringLiteral("receta tomada de la base local"),
                   QStringLiteral("resultado: tpeOk")});

    // Without the store there is no recipe left.
    ASSERT_TRUE(QFile::remove(fRoot + QStringLiteral("boot/shared/Voltari.db3")));
    // The site still offers the altered recipe, so both sources now fail. The code is 6, the same
    // as for a stopped service with nothing stored.
    const Run noneRun = prefetch(shortcut());
    EXPECT_EQ(noneRun.exitCode, 6) << noneRun.output.join(u'\n').toStdString();
    expectInOrder(noneRun.output,
                  {QStringLiteral("receta del servicio: La firma de la receta no es válida"),
                   QStringLiteral("descarga anticipada: no hay receta")});
}

// What the test arranges before the prefetch. asInstalled has no branch of its own, as it needs
// only what SetUp leaves.
enum class Situation { asInstalled, serviceStopped, updaterRunning, clientRunning };

struct FailureCase {
    // Becomes part of the gtest name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    QStringList arguments;
    Situation situation;
    // Expected twice: as the exit code of the process and in the launcher's last line.
    int exitCode;
    // The beginning of a line of the output that names the failure.
    QString line;
};

class PrefetchFailure : public Prefetch, public testing::WithParamInterface<FailureCase> {};

TEST_P(PrefetchFailure, EndsWithItsCodeAndSaysWhyAndLaysNothingOut)
{
    const FailureCase& failure = GetParam();
    platform::ProcessId updater = 0;
    platform::WindowHandle dialog = 0;
    // Lives outside the branch so that the client is kept until the last check; whether it is set
    // also tells how many clients may be registered at the end.
    std::unique_ptr<RunningProgram> client;
    const QByteArray installed = readTestFile(sharedUpdater());
    if (failure.situation == Situation::serviceStopped) {
        serviceStopped();
    } else if (failure.situation == Situation::clientRunning) {
        // The copy needs the client's name, since waitForRegistered matches process names. Its
        // folder lies outside the installation, so the refusal cannot depend on where the client
        // was started from.
        const QString program =
            QString::fromStdString(makeTestFolder("client").string()) + u'/' + brevantExeName;
        ASSERT_TRUE(QFile::copy(QStringLiteral(VOLTARI_STANDIN_PATH), program));
        client = std::make_unique<RunningProgram>(
            program.toStdString(), std::vector<std::string>{},
            std::vector<std::string>{"BREVANT_STANDIN_NO_WINDOW=1"});
        // A prefetch started before the client has registered could miss it and go ahead.
        ASSERT_NE(waitForRegistered(brevantExeName), 0u);
    } else if (failure.situation == Situation::updaterRunning) {
        // The launcher ends with 0 while its updater stays at the dialog, so the updater's process
        // id has to come from the registry.
        auto launcher = launch(shortcutArguments);
        EXPECT_EQ(launcher->waitForExit(30s), 0);
        updater = waitForRegistered(updaterExeName);
        dialog = waitForWindow(updater, selectionTitle);
        ASSERT_NE(dialog, 0u);
        // What a launcher would copy, were it to touch anything.
        writeTestFile(fRoot + repositoryUpdater, renewedUpdater());
    }

    const Run run = prefetch(failure.arguments);
    EXPECT_EQ(run.exitCode, failure.exitCode) << run.output.join(u'\n').toStdString();
    // The reason may stand on any line, and only its beginning is compared, so the rest of the
    // line can vary.
    EXPECT_TRUE(std::any_of(run.output.cbegin(), run.output.cend(), [&](const QString& line) {
        return line.startsWith(failure.line);
    })) << run.output.join(u'\n').toStdString();
    EXPECT_TRUE(run.output.last().startsWith(
        QStringLiteral("fin de Brevant: código de salida %1").arg(failure.exitCode)))
        << run.output.join(u'\n').toStdString();
    // A refusal must leave no trace in either place: no release file under repository and no
    // version folder.
    for (const QString& fileUri : releaseFiles) {
        EXPECT_FALSE(QFileInfo::exists(fRoot + QStringLiteral("repository/") + fileUri))
            << fileUri.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(versionFolder()));
    // Just the client started above, or none: the prefetch must neither end a running client nor
    // start one.
    EXPECT_EQ(registered(brevantExeName).size(), client ? 1 : 0);

    if (failure.situation == Situation::updaterRunning) {
        EXPECT_EQ(readTestFile(sharedUpdater()), installed);
        EXPECT_EQ(registered(updaterExeName), QList<platform::ProcessId>{updater});
        // The same handle shows that the dialog was not closed and opened again; the zero wait
        // gives it no time to reappear.
        EXPECT_EQ(waitForWindow(updater, selectionTitle, 0ms), dialog);
        // The updater must still react to its user: Escape closes the dialog and the process ends
        // with 0.
        press(dialog, QStringLiteral("Escape"));
        EXPECT_EQ(adopted::waitForExit(updater, 30s), 0);
    }
}

// The codes tell the causes apart: 3 for a missing or malformed argument, 4 for another updater, 5
// for a database or schema that cannot be used, 6 for no recipe and 9 for a running client. The
// lines are the programs' own Spanish messages, so a change of wording there has to be repeated
// here.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrefetchFailure,
    testing::Values(
        FailureCase{"WithoutTheSchema",
                    {QStringLiteral("/LOGONDATABASE=STANDIN")},
                    Situation::asInstalled,
                    3,
                    QStringLiteral("Falta el parámetro /SCHEMA=NOMBRE.")},
        FailureCase{"WithASchemaThatIsNoName",
                    {QStringLiteral("/LOGONDATABASE=STANDIN"), QStringLiteral("/SCHEMA=EMPRESA1;")},
                    Situation::asInstalled,
                    3,
                    QStringLiteral("El esquema \"EMPRESA1;\" no es un nombre de esquema válido.")},
        FailureCase{"ForAnUnknownNetServiceName",
                    {QStringLiteral("/LOGONDATABASE=NOEXISTE"), QStringLiteral("/SCHEMA=EMPRESA1")},
                    Situation::asInstalled,
                    5,
                    QStringLiteral("La base de datos \"NOEXISTE\" no figura en el archivo "
                                   "TNSNAMES.ORA")},
        FailureCase{"ForASchemaThatIsNotOfTheErp",
                    {QStringLiteral("/LOGONDATABASE=STANDIN"), QStringLiteral("/SCHEMA=ERPSOLTO")},
                    Situation::asInstalled,
                    5,
                    QStringLiteral("El esquema \"ERPSOLTO\" no es un esquema del ERP en la base "
                                   "de datos \"STANDIN\".")},
        FailureCase{"ForASchemaWhoseVersionCannotBeRead",
                    {QStringLiteral("/LOGONDATABASE=STANDIN"), QStringLiteral("/SCHEMA=ERPSEMCFG")},
                    Situation::asInstalled,
                    5,
                    QStringLiteral("No se puede leer la versión del esquema \"ERPSEMCFG\": BASE "
                                   "CON ERRORES!")},
        FailureCase{"WithTheServiceStoppedAndNoStoredRecipe",
                    {QStringLiteral("/LOGONDATABASE=STANDIN"), QStringLiteral("/SCHEMA=EMPRESA1")},
                    Situation::serviceStopped,
                    6,
                    QStringLiteral("descarga anticipada: no hay receta para la versión del "
                                   "esquema (código de salida 6)")},
        FailureCase{"WhileAnotherUpdaterRuns",
                    {QStringLiteral("/LOGONDATABASE=STANDIN"), QStringLiteral("/SCHEMA=EMPRESA1")},
                    Situation::updaterRunning,
                    4,
                    QStringLiteral("descarga anticipada: otro actualizador está en ejecución; no "
                                   "se tocó nada (código de salida 4)")},
        FailureCase{"WhileAClientRuns",
                    {QStringLiteral("/LOGONDATABASE=STANDIN"), QStringLiteral("/SCHEMA=EMPRESA1")},
                    Situation::clientRunning,
                    9,
                    QStringLiteral("No se puede actualizar archivos, cierre el Brevant y vuelva a "
                                   "intentarlo")}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// An administrator asks for the support bundle from a remote shell, where no display is.
class SupportBundleRun : public Prefetch {};

TEST_F(SupportBundleRun, TheLauncherHasTheUpdaterWriteItWhereAskedEvenWhileAnUpdaterRuns)
{
    adopted::end(runToClient());
    auto launcher = launch(shortcutArguments);
    EXPECT_EQ(launcher->waitForExit(30s), 0);
    const platform::ProcessId updater = waitForRegistered(updaterExeName);
    ASSERT_NE(updater, 0u);

    const QString folder = fRoot + QStringLiteral("../paquetes de soporte");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString zip = QFileInfo(folder).absoluteFilePath() + QStringLiteral("/puesto 7.zip");
    const Run run = withoutDisplay({supportBundleOption, zip});
    EXPECT_EQ(run.exitCode, 0) << run.output.join(u'\n').toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("Paquete de soporte guardado en: ") +
                                    QDir::toNativeSeparators(zip)))
        << run.output.join(u'\n').toStdString();
    EXPECT_GT(QFileInfo(zip).size(), 0);
    // The selection the user has open is left alone.
    EXPECT_TRUE(platform::isProcessAlive(updater));
    adopted::end(updater);
}

} // namespace
