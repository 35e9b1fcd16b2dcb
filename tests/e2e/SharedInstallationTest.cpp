#include "AdoptedProcesses.h"
#include "EndToEnd.h"
#include "QtPrinting.h"
#include "RunningProgram.h"
#include "TestFiles.h"
#include "TestSandbox.h"
#include "Waiting.h"
#include "shared/AppInstances.h"
#include "shared/LaunchIdentity.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

// The root of the .deb, unpacked into the test's sandbox and given by the package's own script
// to a group made up for the test (a free group id: nothing is added to the machine's accounts),
// whose members the test runs the launcher as, each with the usual user's creation mask 022 and
// the workstation's profile handed over. The test's sandbox folders, the installation's parents
// included, stay open to them for reading.
class SharedInstallation : public EndToEnd {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "running the programs as members of a group (setpriv) needs root";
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
        unpackThePackageGivenToTheGroup();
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

    void unpackThePackageGivenToTheGroup()
    {
        const QDir packages(QStringLiteral(VOLTARI_E2E_PACKAGES));
        const QStringList debs = packages.entryList({QStringLiteral("*.deb")}, QDir::Files);
        ASSERT_EQ(debs.size(), 1) << "e2e_packages leaves one .deb in " << VOLTARI_E2E_PACKAGES;
        const fs::path folder = makeTestFolder("package");
        for (fs::path parent = folder; parent != TestSandbox::root().parent_path();
             parent = parent.parent_path()) {
            fs::permissions(parent, fs::perms::others_read | fs::perms::others_exec,
                            fs::perm_options::add);
        }
        const QString unpacked = QString::fromStdString(folder.string());
        ASSERT_EQ(
            QProcess::execute(QStringLiteral("dpkg-deb"),
                              {QStringLiteral("-x"), packages.filePath(debs.first()), unpacked}),
            0);
        fRoot = unpacked + QStringLiteral("/opt/imbriq-erp/");
        ASSERT_EQ(
            QProcess::execute(unpacked + QStringLiteral("/usr/lib/imbriq-erp/share-installation"),
                              {fRoot, QString::number(fGroup)}),
            0);
    }

    // The next launches run as `member`, which the workstation's profile (HOME, XDG folders,
    // TMPDIR) now belongs to: the members take turns at the same desk.
    void runAs(uid_t member)
    {
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                     "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
            const QString folder = qEnvironmentVariable(variable);
            giveTo(folder, member);
            QDirIterator it(folder,
                            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                giveTo(it.next(), member);
            }
        }
        fStartedThrough = {fSetpriv.toStdString(),
                           "--reuid=" + std::to_string(member),
                           "--regid=" + std::to_string(nogroup),
                           "--groups=" + std::to_string(fGroup),
                           "--inh-caps=-all",
                           "--"};
    }

    static void giveTo(const QString& path, uid_t member)
    {
        EXPECT_EQ(::lchown(QFile::encodeName(path).constData(), member, nogroup), 0)
            << path.toStdString();
    }

    // Everything in the root belongs to the group; every folder is the group's to write in and
    // passes the group on; every file the updater keeps (all but the launcher and its box module
    // at the top) is the group's to replace.
    void expectSharedWithTheGroup() const
    {
        QDirIterator it(fRoot,
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const struct stat info = statusOf(path);
            EXPECT_EQ(info.st_gid, fGroup) << path.toStdString();
            const bool top = QFileInfo(path).absolutePath() + u'/' == fRoot;
            const mode_t wanted = S_ISDIR(info.st_mode) ? S_ISGID | S_IRWXG
                                  : top                 ? S_IRGRP
                                                        : S_IRGRP | S_IWGRP;
            EXPECT_EQ(info.st_mode & wanted, wanted)
                << path.toStdString() << " has mode " << std::oct << (info.st_mode & 07777);
        }
    }

    QString storeFile() const { return fRoot + QStringLiteral("boot/shared/Voltari.db3"); }

    gid_t fGroup = 0;
    uid_t fSecondMember = 0;
    QString fSetpriv;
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

// A colleague's client, in a session of their own, keeps its version folder through the next
// member's housekeeping, though the system shows that member neither its program nor its
// folders.
TEST_F(SharedInstallation, AFolderAnotherMembersClientRunsFromStaysUntilItEnds)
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

} // namespace
