#include "AdoptedProcesses.h"
#include "EndToEnd.h"
#include "ProgramBoxes.h"
#include "QtPrinting.h"
#include "RunningProgram.h"
#include "TestFiles.h"
#include "TestSandbox.h"
#include "Waiting.h"
#include "shared/AppInstances.h"
#include "shared/InstanceQueries.h"
#include "shared/LaunchIdentity.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The account "nobody" and its group, as the members' own group: what they make outside a
// shared folder does not belong to the installation's group.
constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;

// An id no account (or group) of this machine has, counting down through the range Debian
// keeps for accounts made on demand.
template <typename Taken> unsigned freeId(Taken taken)
{
    for (unsigned id = 64999; id >= 60000; --id) {
        if (!taken(id)) {
            return id;
        }
    }
    return 0;
}

struct stat statusOf(const QString& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info;
}

// The root of the .deb, unpacked into the test's sandbox and laid out by one of the package's
// scripts for the accounts made up for the test (free ids: nothing is added to the machine's
// accounts). The test runs the programs as those accounts, each with the usual user's creation
// mask 022 and the workstation's profile handed over. The test's sandbox folders, the
// installation's parents included, stay open to them for reading.
class PackageInstallation : public EndToEnd {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "running the programs as other accounts (setpriv) needs root";
        }
        EndToEnd::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        fGroup = freeId([](unsigned id) { return ::getgrgid(id) != nullptr; });
        fSecondMember = freeId([](unsigned id) { return ::getpwuid(id) != nullptr; });
        ASSERT_NE(fGroup, 0u) << "no free group id";
        ASSERT_NE(fSecondMember, 0u) << "no free user id";
        fSetpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        ASSERT_FALSE(fSetpriv.isEmpty()) << "setpriv (util-linux) is missing";
        ::umask(022);
        unpackThePackage();
        ASSERT_FALSE(HasFatalFailure());

        const QString home = qEnvironmentVariable("HOME");
        fReport = home + QStringLiteral("/client-report.txt");
        qputenv("BREVANT_STANDIN_REPORT", fReport.toUtf8());
        // A display that asks for a cookie gets the test's, as a desktop session hands it over.
        const QString cookie = qEnvironmentVariable("XAUTHORITY");
        if (!cookie.isEmpty() && QFileInfo::exists(cookie)) {
            ASSERT_TRUE(QFile::copy(cookie, home + QStringLiteral("/.Xauthority")));
            qputenv("XAUTHORITY", (home + QStringLiteral("/.Xauthority")).toUtf8());
        }
    }

    void unpackThePackage()
    {
        const QDir packages(QStringLiteral(VOLTARI_E2E_PACKAGES));
        const QStringList debs = packages.entryList({QStringLiteral("*.deb")}, QDir::Files);
        ASSERT_EQ(debs.size(), 1) << "e2e_packages leaves one .deb in " << VOLTARI_E2E_PACKAGES;
        const fs::path folder = makeTestFolder("package");
        openToEveryone(folder);
        fUnpacked = QString::fromStdString(folder.string());
        ASSERT_EQ(
            QProcess::execute(QStringLiteral("dpkg-deb"),
                              {QStringLiteral("-x"), packages.filePath(debs.first()), fUnpacked}),
            0);
        fRoot = fUnpacked + QStringLiteral("/opt/imbriq-erp/");
    }

    // The folder and its parents up to the sandbox's can be passed and read by every account.
    static void openToEveryone(const fs::path& folder)
    {
        for (fs::path parent = folder; parent != TestSandbox::root().parent_path();
             parent = parent.parent_path()) {
            fs::permissions(parent, fs::perms::others_read | fs::perms::others_exec,
                            fs::perm_options::add);
        }
    }

    // One of the package's scripts that lay out the root, run as the postinst runs it.
    void layOutWith(const char* script, const QString& account) const
    {
        ASSERT_EQ(QProcess::execute(fUnpacked + QStringLiteral("/usr/lib/imbriq-erp/") +
                                        QString::fromLatin1(script),
                                    {fRoot, account}),
                  0);
    }

    // The next launches run as `member`, which the workstation's profile (HOME, XDG folders,
    // TMPDIR) now belongs to: the members take turns at the same desk.
    void runAs(uid_t member)
    {
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                     "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
            giveTreeTo(qEnvironmentVariable(variable), member);
        }
        fStartedThrough = startedAs(member);
    }

    // What setpriv takes to run a program as `member`, for a QProcess of setpriv.
    QStringList setprivArguments(uid_t member) const
    {
        QStringList arguments;
        const std::vector<std::string> through = startedAs(member);
        for (auto it = through.begin() + 1; it != through.end(); ++it) {
            arguments << QString::fromStdString(*it);
        }
        return arguments;
    }

    std::vector<std::string> startedAs(uid_t member) const
    {
        return {fSetpriv.toStdString(),
                "--reuid=" + std::to_string(member),
                "--regid=" + std::to_string(nogroup),
                "--groups=" + std::to_string(fGroup),
                "--inh-caps=-all",
                "--"};
    }

    static void giveTreeTo(const QString& folder, uid_t member)
    {
        giveTo(folder, member);
        QDirIterator it(folder,
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            giveTo(it.next(), member);
        }
    }

    static void giveTo(const QString& path, uid_t member)
    {
        EXPECT_EQ(::lchown(QFile::encodeName(path).constData(), member, nogroup), 0)
            << path.toStdString();
    }

    // A colleague's client, in a session of its own, keeps its version folder through the next
    // member's runs of two later releases, though the system shows that member (and the agent)
    // neither its program nor its folders; the folder goes once the client ended.
    void expectAColleaguesFolderStays()
    {
        runAs(nobody);
        adopted::end(runToClient());
        const QString otherSession = QDir::fromNativeSeparators(
            QString::fromStdString(makeTestFolder("other-session").string()));
        giveTo(otherSession, nobody);
        std::vector<std::string> environment = sessionEnvironment(otherSession);
        environment.insert(environment.end(),
                           {"BREVANT_STANDIN_NO_WINDOW=1", "BREVANT_STANDIN_REPORT="});
        std::vector<std::string> asColleague(fStartedThrough.begin() + 1, fStartedThrough.end());
        asColleague.push_back((versionFolder() + u'/' + brevantExeName).toStdString());
        auto colleague =
            std::make_unique<RunningProgram>(fSetpriv.toStdString(), asColleague, environment);
        const TAppInstances colleagueRegistry(appInstanceId, sessionRegistryFolder(otherSession));
        ASSERT_TRUE(waitUntil([&] { return colleagueRegistry.InstanceCount() == 1; },
                              std::chrono::seconds(30)));

        runAs(fSecondMember);
        runTwoLaterReleases();
        EXPECT_TRUE(QFileInfo::exists(versionFolder() + u'/' + brevantExeName))
            << "the folder a colleague's client runs from was removed";

        colleague.reset();
        adopted::end(runToClient(shortcutFor("EMPRESA3")));
        EXPECT_FALSE(QFileInfo::exists(versionFolder()));
    }

    // Every entry under the root, links as themselves.
    void forEachInRoot(const std::function<void(const QString&, const struct stat&)>& check) const
    {
        QDirIterator it(fRoot,
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            check(path, statusOf(path));
        }
    }

    QString storeFile() const { return fRoot + QStringLiteral("boot/shared/Voltari.db3"); }

    gid_t fGroup = 0;
    uid_t fSecondMember = 0;
    QString fSetpriv;
    QString fUnpacked;
};

// The group layout that an administrator keeps where there is no agent and every member is
// trusted: share-installation gives the root to the group.
class SharedInstallation : public PackageInstallation {
protected:
    void SetUp() override
    {
        PackageInstallation::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        layOutWith("share-installation", QString::number(fGroup));
    }

    // Everything in the root belongs to the group; every folder is the group's to write in and
    // passes the group on; every file the updater keeps (all but the launcher and its box module
    // at the top) is the group's to replace.
    void expectSharedWithTheGroup() const
    {
        forEachInRoot([&](const QString& path, const struct stat& info) {
            EXPECT_EQ(info.st_gid, fGroup) << path.toStdString();
            const bool top = QFileInfo(path).absolutePath() + u'/' == fRoot;
            const mode_t wanted = S_ISDIR(info.st_mode) ? S_ISGID | S_IRWXG
                                  : top                 ? S_IRGRP
                                                        : S_IRGRP | S_IWGRP;
            EXPECT_EQ(info.st_mode & wanted, wanted)
                << path.toStdString() << " has mode " << std::oct << (info.st_mode & 07777);
        });
    }
};

TEST_F(SharedInstallation, MembersOfTheGroupTakeTurnsAndReplaceWhatTheOthersMade)
{
    // The package lays out the root as root's; the script gives it to the group.
    EXPECT_EQ(statusOf(fRoot + launcherExeName).st_uid, 0u);
    expectSharedWithTheGroup();

    runAs(nobody);
    const platform::ProcessId client = runToClient();
    ASSERT_NE(client, 0u);
    expectClientOfTheVersionFolder(client);
    expectReleaseLaidOut();
    adopted::end(client);
    EXPECT_EQ(statusOf(storeFile()).st_uid, nobody) << "the updater made no store";
    EXPECT_EQ(statusOf(versionFolder()).st_uid, nobody);
    expectSharedWithTheGroup();

    // The next member writes the store, replaces the updater in boot/shared (another one came
    // into the repository; the launcher keeps one that has the repository's bytes) and a
    // release file in the repository and the version folder, all made by the first.
    forgetClientReport();
    putRepositoryUpdater(readTestFile(fRoot + repositoryUpdater) + '\n');
    // Written here as a member would write it: replaceable by the group.
    const QString companion = TFileManager::companionPath(fRoot + repositoryUpdater);
    ASSERT_TRUE(QFile::setPermissions(companion, QFile::permissions(companion) | QFile::ReadGroup |
                                                     QFile::WriteGroup));
    addToRelease(QStringLiteral("APP/LEEME.txt"), "Imbriq ERP, nueva edición");
    publish();
    runAs(fSecondMember);
    const platform::ProcessId next = runToClient();
    ASSERT_NE(next, 0u);
    expectClientOfTheVersionFolder(next);
    expectReleaseLaidOut();
    for (const QString& renewed : {fRoot + QStringLiteral("boot/shared/") + updaterExeName,
                                   fRoot + QStringLiteral("repository/APP/LEEME.txt"),
                                   versionFolder() + QStringLiteral("/LEEME.txt")}) {
        EXPECT_EQ(statusOf(renewed).st_uid, fSecondMember) << renewed.toStdString();
    }
    expectSharedWithTheGroup();
}

TEST_F(SharedInstallation, AFolderAnotherMembersClientRunsFromStaysUntilItEnds)
{
    expectAColleaguesFolderStays();
}

} // namespace

namespace {

// The .deb's layout: the update agent's account owns boot/ and repository/, and the agent, run
// as that account on its socket as the system runs it, alone writes there. The members ask it.
class AgentInstallation : public PackageInstallation {
protected:
    void SetUp() override
    {
        PackageInstallation::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        fAgent = freeId(
            [this](unsigned id) { return ::getpwuid(id) != nullptr || id == fSecondMember; });
        ASSERT_NE(fAgent, 0u) << "no free user id";
        layOutWith("agent-installation", QString::number(fAgent));

        const fs::path socketFolder = makeTestFolder("agent-socket");
        openToEveryone(socketFolder);
        fSocket = QString::fromStdString(socketFolder.string()) + QStringLiteral("/agent");
        qputenv("VOLTARI_UPDATE_AGENT", fSocket.toUtf8());
        fAgentHome = QString::fromStdString(makeTestFolder("agent-home").string());
        giveTreeTo(fAgentHome, fAgent);
        listenAsTheSystemDoes();
    }

    void TearDown() override
    {
        if (fAgentProcess) {
            fAgentProcess->kill();
            fAgentProcess->waitForFinished(10'000);
            fAgentProcess.reset();
        }
        if (fListening >= 0) {
            ::close(fListening);
        }
        qunsetenv("VOLTARI_UPDATE_AGENT");
        PackageInstallation::TearDown();
    }

    // The agent's socket as the system's socket unit holds it: open to every user, listening
    // before any agent runs and through an agent's restart, so that a member's connection waits
    // in its queue meanwhile.
    void listenAsTheSystemDoes()
    {
        fListening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fListening, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(fSocket);
        ASSERT_LT(static_cast<std::size_t>(path.size()), sizeof(address.sun_path));
        std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
        ASSERT_EQ(::bind(fListening, reinterpret_cast<const sockaddr*>(&address), sizeof(address)),
                  0)
            << std::strerror(errno);
        ASSERT_EQ(::listen(fListening, SOMAXCONN), 0);
        ASSERT_EQ(::chmod(path.constData(), 0666), 0);
    }

    // The agent as its service unit runs it, handed the socket (descriptor 3, LISTEN_FDS and
    // LISTEN_PID): as the agent's account with the usual creation mask, the unit's environment
    // and the machine's update service.
    void startAgent()
    {
        if (fAgentProcess) {
            agentOutput();
        }
        fAgentProcess = std::make_unique<QProcess>();
        fAgentProcess->setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment;
        for (const QString& entry :
             {QStringLiteral("HOME=") + fAgentHome,
              QStringLiteral("XDG_CONFIG_HOME=") + fAgentHome + QStringLiteral("/config"),
              QStringLiteral("XDG_DATA_HOME=") + fAgentHome + QStringLiteral("/data"),
              QStringLiteral("XDG_RUNTIME_DIR=") + fAgentHome,
              QStringLiteral("XDG_CONFIG_DIRS=") + fAgentHome + QStringLiteral("/machine"),
              QStringLiteral("TMPDIR=") + fAgentHome,
              QStringLiteral("PATH=") + qEnvironmentVariable("PATH"),
              QStringLiteral("VOLTARI_SERVICE_URL=") + fServiceUrl,
              QStringLiteral("VOLTARI_AGENT_IDLE_SECONDS=3600")}) {
            environment.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        }
        fAgentProcess->setProcessEnvironment(environment);
        const int listening = fListening;
        fAgentProcess->setChildProcessModifier([listening] {
            if (listening == 3) {
                ::fcntl(3, F_SETFD, 0);
            } else {
                ::dup2(listening, 3);
            }
        });
        // The shell's process becomes the agent (each program execs the next): its id is the
        // one LISTEN_PID names.
        fAgentProcess->start(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("umask 022; export LISTEN_PID=$$ LISTEN_FDS=1; exec \"$0\" \"$@\""),
             fSetpriv, QStringLiteral("--reuid=%1").arg(fAgent),
             QStringLiteral("--regid=%1").arg(fAgent), QStringLiteral("--clear-groups"),
             QStringLiteral("--inh-caps=-all"), QStringLiteral("--"),
             fRoot + QStringLiteral("boot/shared/") + updaterExeName, agentOption});
        ASSERT_TRUE(fAgentProcess->waitForStarted(10'000));
    }

    // The member's run log and the agent's output, for a failure's message.
    std::string whatTheyWrote()
    {
        return readTestFile(roamingFolder() + QStringLiteral("/Imbriq S.A./Voltari/voltari.log"))
                   .toStdString() +
               "\n---- agent:\n" + agentOutput().toStdString();
    }

    QString agentOutput()
    {
        fAgentProcess->waitForReadyRead(50);
        fAgentOutput += QString::fromUtf8(fAgentProcess->readAll());
        return fAgentOutput;
    }

    // The top of the root is root's, boot/ and repository/ the agent's; nobody else can write
    // anywhere in it, and no set-id bit hands anything on.
    void expectWritableByTheAgentAlone() const
    {
        forEachInRoot([&](const QString& path, const struct stat& info) {
            const QString inRoot = path.mid(fRoot.size());
            const bool agents = inRoot.startsWith(QStringLiteral("boot/")) ||
                                inRoot.startsWith(QStringLiteral("repository/")) ||
                                inRoot == QStringLiteral("boot") ||
                                inRoot == QStringLiteral("repository");
            EXPECT_EQ(info.st_uid, agents ? fAgent : 0u) << path.toStdString();
            if (!S_ISLNK(info.st_mode)) {
                EXPECT_EQ(info.st_mode & (S_IWGRP | S_IWOTH | S_ISGID | S_ISUID), 0u)
                    << path.toStdString() << " has mode " << std::oct << (info.st_mode & 07777);
            }
        });
    }

    // What a member tries against a file the agent or a colleague will run or read: write it in
    // place, and put another file in its place.
    void expectAttacksRefused(uid_t member, const QString& target) const
    {
        const QByteArray before = readTestFile(target);
        for (const QString& attack :
             {QStringLiteral("cat /bin/sh > \"$0\""),
              QStringLiteral("cp /bin/sh \"$0.x\" && mv -f \"$0.x\" \"$0\""),
              QStringLiteral("rm -f \"$0\"")}) {
            QProcess shell;
            const QStringList arguments =
                setprivArguments(member) +
                QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"), attack, target};
            shell.start(fSetpriv, arguments);
            ASSERT_TRUE(shell.waitForFinished(10'000));
            EXPECT_NE(shell.exitCode(), 0)
                << attack.toStdString() << " on " << target.toStdString();
            EXPECT_TRUE(shell.readAllStandardError().contains("Permission denied"))
                << attack.toStdString() << " on " << target.toStdString();
        }
        EXPECT_EQ(readTestFile(target), before) << target.toStdString();
    }

    // A profile of its own for an account (its folders, its TNS file), as environment entries.
    QStringList profileFor(uid_t account) const
    {
        const QString home =
            QString::fromStdString(makeTestFolder("user-" + std::to_string(account)).string());
        const QString tns = home + QStringLiteral("/data/Imbriq S.A./Oracle/TNSNAMES.ORA");
        writeTestFile(
            tns, readTestFile(qEnvironmentVariable("TNS_ADMIN") + QStringLiteral("/TNSNAMES.ORA")));
        for (const char* folder : {"/config", "/cache", "/state", "/runtime", "/tmp"}) {
            QDir().mkpath(home + QString::fromLatin1(folder));
        }
        QFile::setPermissions(home + QStringLiteral("/runtime"), QFileDevice::ReadOwner |
                                                                     QFileDevice::WriteOwner |
                                                                     QFileDevice::ExeOwner);
        giveTreeTo(home, account);
        return {QStringLiteral("HOME=") + home,
                QStringLiteral("XDG_CONFIG_HOME=") + home + QStringLiteral("/config"),
                QStringLiteral("XDG_DATA_HOME=") + home + QStringLiteral("/data"),
                QStringLiteral("XDG_CACHE_HOME=") + home + QStringLiteral("/cache"),
                QStringLiteral("XDG_STATE_HOME=") + home + QStringLiteral("/state"),
                QStringLiteral("XDG_RUNTIME_DIR=") + home + QStringLiteral("/runtime"),
                QStringLiteral("TMPDIR=") + home + QStringLiteral("/tmp"),
                QStringLiteral("TNS_ADMIN=") + QFileInfo(tns).absolutePath()};
    }

    // An unattended prefetch by `account`, as its scheduled task runs it: no display.
    std::unique_ptr<QProcess> startPrefetchAs(uid_t account) const
    {
        auto prefetch = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"}) {
            environment.remove(QString::fromLatin1(name));
        }
        for (const QString& entry : profileFor(account)) {
            environment.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        }
        prefetch->setProcessEnvironment(environment);
        prefetch->setProcessChannelMode(QProcess::MergedChannels);
        QStringList arguments = setprivArguments(account);
        arguments << fRoot + launcherExeName << prefetchOption
                  << QStringLiteral("/LOGONDATABASE=STANDIN") << QStringLiteral("/SCHEMA=EMPRESA1");
        prefetch->start(fSetpriv, arguments);
        return prefetch;
    }

    // How often the site served the file since `logStart` (its log holds this program's other
    // cases too, under the same site folder).
    std::size_t servedCount(const QString& fileUri, qint64 logStart) const
    {
        const QString path = QUrl(fServiceUrl).path() + QStringLiteral("file/download/") + fileUri;
        std::size_t count = 0;
        for (const QString& line :
             QString::fromUtf8(readTestFile(fSiteLog).mid(logStart)).split(u'\n')) {
            count += line.section(u' ', 0, 0).endsWith(path) ? 1 : 0;
        }
        return count;
    }

    uid_t fAgent = 0;
    int fListening = -1;
    QString fSocket;
    QString fAgentHome;
    QString fAgentOutput;
    std::unique_ptr<QProcess> fAgentProcess;
};

TEST_F(AgentInstallation, TheAgentAloneWritesTheRootAndNoMemberCanChangeWhatOthersRun)
{
    expectWritableByTheAgentAlone();
    startAgent();
    ASSERT_FALSE(HasFatalFailure());

    runAs(nobody);
    const platform::ProcessId client = runToClient();
    ASSERT_NE(client, 0u) << whatTheyWrote();
    expectClientOfTheVersionFolder(client);
    expectReleaseLaidOut();
    adopted::end(client);
    EXPECT_EQ(statusOf(storeFile()).st_uid, fAgent);
    EXPECT_EQ(statusOf(versionFolder()).st_uid, fAgent);
    EXPECT_TRUE(agentOutput().contains(QStringLiteral("pide la versión ") + empresaVersion))
        << fAgentOutput.toStdString();

    // A release that brings a new updater: the agent renews boot/shared, the members' launchers
    // touch nothing.
    forgetClientReport();
    const QByteArray renewed = renewedUpdater();
    addToRelease(updaterRepositoryFolder + u'/' + updaterExeName, renewed);
    addToRelease(QStringLiteral("APP/LEEME.txt"), "Imbriq ERP, nueva edición");
    publish();
    runAs(fSecondMember);
    const platform::ProcessId next = runToClient();
    ASSERT_NE(next, 0u) << whatTheyWrote();
    expectClientOfTheVersionFolder(next);
    expectReleaseLaidOut();
    const QString sharedUpdater = fRoot + QStringLiteral("boot/shared/") + updaterExeName;
    EXPECT_TRUE(waitUntil([&] { return readTestFile(sharedUpdater) == renewed; }, 30s))
        << agentOutput().toStdString();
    EXPECT_EQ(statusOf(sharedUpdater).st_uid, fAgent);
    expectWritableByTheAgentAlone();

    // What a member could change before, it cannot now.
    for (const QString& target :
         {fRoot + launcherExeName, sharedUpdater, fRoot + repositoryUpdater,
          fRoot + QStringLiteral("repository/APP/brevant.exe"),
          TFileManager::companionPath(fRoot + QStringLiteral("repository/APP/brevant.exe")),
          versionFolder() + QStringLiteral("/brevant.exe"), storeFile()}) {
        expectAttacksRefused(fSecondMember, target);
    }
}

// Members released at once after a release was published, unattended and four of them with the
// dialog: each ends well, the agent downloads each artefact once for all of them, and the
// version folder and the store stay whole. VOLTARI_E2E_ROUND_USERS sets how many (8).
TEST_F(AgentInstallation, MembersReleasedAtOnceShareOneDownloadAndAllEndWell)
{
    const QByteArray data = randomBytes(8 * 1024 * 1024, 41);
    const QString big = QStringLiteral("APP/limited/ronda.bin");
    addToRelease(big, data);
    const qint64 logStart = QFileInfo(fSiteLog).size();
    publish();
    startAgent();
    ASSERT_FALSE(HasFatalFailure());

    bool isNumber = false;
    const int wanted = qEnvironmentVariableIntValue("VOLTARI_E2E_ROUND_USERS", &isNumber);
    const int count = isNumber && wanted > 0 ? wanted : 8;
    constexpr int moreDialogs = 3;
    std::vector<uid_t> members;
    for (unsigned id = 59999; id >= 50000 && static_cast<int>(members.size()) < count + moreDialogs;
         --id) {
        if (::getpwuid(id) == nullptr && id != fAgent && id != fSecondMember) {
            members.push_back(id);
        }
    }
    ASSERT_EQ(static_cast<int>(members.size()), count + moreDialogs);
    const std::vector<uid_t> atDesks(members.end() - moreDialogs, members.end());
    members.resize(static_cast<std::size_t>(count));

    runAs(nobody);
    auto launcher = launch(shortcutArguments);
    // Three more start with the dialog at desks of their own, as the first does.
    std::vector<std::unique_ptr<RunningProgram>> deskLaunchers;
    std::vector<QString> deskRuntimes;
    for (const uid_t member : atDesks) {
        std::vector<std::string> environment;
        for (const QString& entry : profileFor(member)) {
            environment.push_back(entry.toStdString());
            if (entry.startsWith(QStringLiteral("XDG_RUNTIME_DIR="))) {
                deskRuntimes.push_back(entry.section(u'=', 1));
            }
        }
        std::vector<std::string> command;
        for (const QString& argument : setprivArguments(member)) {
            command.push_back(argument.toStdString());
        }
        command.push_back((fRoot + launcherExeName).toStdString());
        command.insert(command.end(), shortcutArguments.begin(), shortcutArguments.end());
        deskLaunchers.push_back(
            std::make_unique<RunningProgram>(fSetpriv.toStdString(), command, environment));
    }
    std::vector<std::unique_ptr<QProcess>> prefetches;
    for (const uid_t member : members) {
        prefetches.push_back(startPrefetchAs(member));
    }
    EXPECT_EQ(launcher->waitForExit(30s), 0);
    // Four dialogs share one display here, each at its own desk in the field: which of them has
    // the focus is not this case's question.
    const platform::ProcessId updater = waitForRegistered(updaterExeName);
    const platform::WindowHandle ownDialog = waitForWindow(updater, selectionTitle);
    ASSERT_NE(ownDialog, 0u) << "the updater showed no selection dialog";
    press(ownDialog, QStringLiteral("Return"));
    const QByteArray releasedClient = readTestFile(fRelease + QStringLiteral("/APP/brevant.exe"));
    std::vector<platform::ProcessId> deskClients;
    for (const QString& runtime : deskRuntimes) {
        // Read once the member's programs made their registry (a file root made there first
        // would be root's).
        ASSERT_TRUE(waitUntil(
            [&] {
                return !QDir(runtime).entryList({QStringLiteral("*.guard")}, QDir::Files).isEmpty();
            },
            30s));
        const TAppInstances registry(appInstanceId, runtime);
        const auto registeredAs = [&](const QString& exeName) {
            platform::ProcessId found = 0;
            waitUntil(
                [&] {
                    for (const platform::ProcessId pid : registry.ProcessIDs()) {
                        if (processNameFromPid(pid).compare(exeName, Qt::CaseInsensitive) == 0) {
                            found = pid;
                        }
                    }
                    return found != 0;
                },
                30s);
            return found;
        };
        const platform::WindowHandle dialog =
            waitForWindow(registeredAs(updaterExeName), selectionTitle);
        ASSERT_NE(dialog, 0u) << "a member's updater showed no selection dialog";
        press(dialog, QStringLiteral("Return"));
        const platform::ProcessId deskClient = registeredAs(brevantExeName);
        ASSERT_NE(deskClient, 0u) << whatTheyWrote();
        deskClients.push_back(deskClient);
        EXPECT_NE(waitForWindow(deskClient, QStringLiteral("Imbriq ERP")), 0u);
        EXPECT_EQ(runningProgram(deskClient), releasedClient);
    }
    const platform::ProcessId client = waitForClient();
    ASSERT_NE(client, 0u) << whatTheyWrote();
    EXPECT_EQ(adopted::waitForExit(updater, 30s), 0);
    expectClientOfTheVersionFolder(client);
    EXPECT_EQ(runningProgram(client), releasedClient);
    for (const auto& prefetch : prefetches) {
        ASSERT_TRUE(prefetch->waitForFinished(90'000));
        const QString output = QString::fromUtf8(prefetch->readAll());
        EXPECT_EQ(prefetch->exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("Versión lista en ") + versionFolder()))
            << output.toStdString();
    }
    adopted::end(client);
    for (const platform::ProcessId deskClient : deskClients) {
        killProcess(deskClient);
    }
    expectReleaseLaidOut();
    EXPECT_EQ(readTestFile(versionFolder() + QStringLiteral("/ronda.bin")), data);
    for (const QString& fileUri : releaseFiles + QStringList{big}) {
        EXPECT_EQ(servedCount(fileUri, logStart), 1u) << fileUri.toStdString();
    }
    expectStoreWhole();
    EXPECT_EQ(agentOutput().count(QStringLiteral("pide la versión ") + empresaVersion),
              count + 1 + moreDialogs)
        << fAgentOutput.toStdString();
    expectWritableByTheAgentAlone();
}

// The agent killed while it downloads for several members: the system starts it again on the
// socket it kept, each member's program asks it once more and says so, and the new agent takes
// the download up where it stopped.
TEST_F(AgentInstallation, AnAgentKilledMidDownloadIsStartedAgainAndEveryMemberEndsWell)
{
    const QByteArray data = randomBytes(32 * 1024 * 1024, 43);
    const QString big = QStringLiteral("APP/limited/interrumpido.bin");
    addToRelease(big, data);
    const qint64 logStart = QFileInfo(fSiteLog).size();
    publish();
    startAgent();
    ASSERT_FALSE(HasFatalFailure());

    std::vector<std::unique_ptr<QProcess>> prefetches;
    for (unsigned id = 59999; id >= 50000 && prefetches.size() < 4; --id) {
        if (::getpwuid(id) == nullptr && id != fAgent && id != fSecondMember) {
            prefetches.push_back(startPrefetchAs(id));
        }
    }
    const QString partial =
        fRoot + QStringLiteral("repository/") + big + QStringLiteral(".download");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(partial).size() >= data.size() / 3; }, 30s))
        << agentOutput().toStdString();
    // Every member waits on this agent's run before it is killed.
    ASSERT_TRUE(waitUntil(
        [&] {
            return agentOutput().count(QStringLiteral("pide la versión ") + empresaVersion) == 4;
        },
        10s))
        << fAgentOutput.toStdString();
    fAgentProcess->kill();
    ASSERT_TRUE(fAgentProcess->waitForFinished(10'000));
    startAgent();
    ASSERT_FALSE(HasFatalFailure());

    for (const auto& prefetch : prefetches) {
        ASSERT_TRUE(prefetch->waitForFinished(90'000));
        const QString output = QString::fromUtf8(prefetch->readAll());
        EXPECT_EQ(prefetch->exitCode(), 0) << output.toStdString() << agentOutput().toStdString();
        EXPECT_TRUE(output.contains(
            QStringLiteral("el servicio de actualización se reinició; continuando...")))
            << output.toStdString();
    }
    expectReleaseLaidOut();
    EXPECT_EQ(readTestFile(versionFolder() + QStringLiteral("/interrumpido.bin")), data);
    // Once up to the kill and the rest once more.
    EXPECT_EQ(servedCount(big, logStart), 2u);
    for (const QString& fileUri : releaseFiles) {
        EXPECT_LE(servedCount(fileUri, logStart), 1u) << fileUri.toStdString();
    }
    expectStoreWhole();
    EXPECT_EQ(agentOutput().count(QStringLiteral("pide la versión ") + empresaVersion), 8)
        << fAgentOutput.toStdString();
    expectWritableByTheAgentAlone();
}

// The agent cannot see its users' programs either: a colleague's client keeps its folder through
// the agent's housekeeping after two later releases.
TEST_F(AgentInstallation, AFolderAMembersClientRunsFromStaysUntilItEnds)
{
    startAgent();
    ASSERT_FALSE(HasFatalFailure());
    expectAColleaguesFolderStays();
}

} // namespace
