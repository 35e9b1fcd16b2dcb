#include "launcher/UpdaterRenewal.h"

#include "QtPrinting.h"
#include "RunningProgram.h"
#include "TestFiles.h"
#include "TestSandbox.h"
#include "Waiting.h"
#include "platform/FileLock.h"
#include "shared/LaunchIdentity.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace std::chrono_literals;

#ifdef Q_OS_WIN
const QString libraryName = QStringLiteral("voltari-trial-library.dll");
const QString keptLibrary = QStringLiteral("kept.dll");
#else
const QString libraryName = QStringLiteral("voltari-trial-library.so");
const QString keptLibrary = QStringLiteral("libkept.so.1");
#endif

QByteArray sha256Of(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A source of trust that vouches for the bytes each repository file holds, except for those
// whose names are in `refused`, and counts how often it was asked.
TTrustedDigest vouchingForTheRepository(const QStringList& refused = {}, int* asked = nullptr)
{
    return [refused, asked](const QString& repositoryFile,
                            QString& why) -> std::optional<TFileDigest> {
        if (asked != nullptr) {
            ++*asked;
        }
        if (refused.contains(QFileInfo(repositoryFile).fileName())) {
            why = QStringLiteral("no digest");
            return std::nullopt;
        }
        return TFileDigest{QCryptographicHash::Sha256, sha256Of(readTestFile(repositoryFile))};
    };
}

// A source of trust that vouches for other bytes than the repository's.
TTrustedDigest vouchingForOtherBytes(QCryptographicHash::Algorithm algorithm)
{
    return [algorithm](const QString&, QString&) {
        return std::optional(TFileDigest{
            algorithm, QCryptographicHash::hash("the released updater", algorithm).toHex()});
    };
}

QByteArray standin()
{
    return readTestFile(QStringLiteral(VOLTARI_STANDIN_PATH));
}

// An installation whose boot/shared holds a running updater's files and a library of its own.
class UpdaterRenewal : public testing::Test {
protected:
    void SetUp() override
    {
        fPaths =
            TLauncherPaths::fromRoot(QString::fromStdString(makeTestFolder("install").string()));
        writeTestFile(shared(updaterExeName), "running updater");
        writeTestFile(shared(keptLibrary), "a library the updater keeps");
    }

    // What boot/shared holds, in order.
    QStringList sharedEntries() const
    {
        QStringList entries =
            QDir(fPaths.sharedPath).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        entries.sort();
        return entries;
    }

    QString shared(const QString& name) const { return fPaths.sharedPath + name; }
    QString repository(const QString& name) const
    {
        return fPaths.repositoryPath + updaterRepositoryFolder + u'/' + name;
    }

    bool renew(const TTrustedDigest& trust = vouchingForTheRepository(),
               std::chrono::milliseconds trialLimit = 10s) const
    {
        return TUpdaterRenewal(fPaths, trust, trialLimit).run();
    }

    // boot/shared as the set up left it, and nothing beside it.
    void expectUnchanged() const
    {
        EXPECT_EQ(readTestFile(shared(updaterExeName)), QByteArray("running updater"));
        EXPECT_EQ(readTestFile(shared(keptLibrary)), QByteArray("a library the updater keeps"));
        QStringList expected{updaterExeName, keptLibrary};
        expected.sort();
        EXPECT_EQ(sharedEntries(), expected);
    }

    TLauncherPaths fPaths;
};

TEST_F(UpdaterRenewal, TakesTheUpdaterWithTheLibrariesItShipsOnceItStarts)
{
    const QByteArray updater = readTestFile(QStringLiteral(VOLTARI_TRIAL_UPDATER_PATH));
    const QByteArray library = readTestFile(QStringLiteral(VOLTARI_TRIAL_LIBRARY_PATH));
    writeTestFile(repository(updaterExeName), updater);
    writeTestFile(repository(libraryName), library);
    // What is not the updater nor a library stays in the repository.
    writeTestFile(repository(QStringLiteral("Voltari.bootstrap.sha1")), "companion");

    EXPECT_TRUE(renew());
    EXPECT_EQ(readTestFile(shared(updaterExeName)), updater);
    EXPECT_TRUE(QFileInfo(shared(updaterExeName)).isExecutable());
    EXPECT_EQ(readTestFile(shared(libraryName)), library);
    EXPECT_EQ(readTestFile(shared(keptLibrary)), QByteArray("a library the updater keeps"));
    QStringList expected{updaterExeName, keptLibrary, libraryName};
    expected.sort();
    EXPECT_EQ(sharedEntries(), expected);
}

// A new updater takes the old one's place only when it starts where it will run: a release
// that forgot a library, a file that is no program, a program that fails or hangs its trial.
TEST_F(UpdaterRenewal, AnUpdaterThatDoesNotStartChangesNothing)
{
    struct Case {
        const char* name;
        QByteArray updater;
        bool hangs;
    };
    const Case cases[] = {
        {"needs a library its release does not ship",
         readTestFile(QStringLiteral(VOLTARI_TRIAL_UPDATER_PATH)), false},
        {"not a program", QByteArray(4096, 'x'), false},
        {"ends its trial with another code", readTestFile(QStringLiteral(VOLTARI_PROBE_PATH)),
         false},
        {"never ends its trial", readTestFile(QStringLiteral(VOLTARI_PROBE_PATH)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeTestFile(repository(updaterExeName), c.updater);
        qputenv("VOLTARI_PROBE_TRIAL_HANG", c.hangs ? "1" : "0");
        EXPECT_FALSE(renew(vouchingForTheRepository(), 2s));
        expectUnchanged();
    }
    qunsetenv("VOLTARI_PROBE_TRIAL_HANG");
}

// Only bytes that hash to the digest as they are copied are taken, the library's as well as the
// program's: one file refused leaves every file as it was.
TEST_F(UpdaterRenewal, OnlyBytesWithTheTrustedDigestAreTaken)
{
    writeTestFile(repository(updaterExeName), standin());
    writeTestFile(repository(libraryName), "a library");
    struct Case {
        const char* name;
        TTrustedDigest trusted;
    };
    const Case cases[] = {
        {"another SHA-256", vouchingForOtherBytes(QCryptographicHash::Sha256)},
        {"another SHA-1", vouchingForOtherBytes(QCryptographicHash::Sha1)},
        {"no digest for the program", vouchingForTheRepository({updaterExeName})},
        {"no digest for the library", vouchingForTheRepository({libraryName})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(renew(c.trusted));
        expectUnchanged();
    }
}

// Another session's launcher, or an updater downloading into the repository, holds the
// installation: the renewal waits a moment, then leaves it for a later start.
TEST_F(UpdaterRenewal, WaitsForAnotherProgramWritingTheInstallationAndThenLeavesItBe)
{
    writeTestFile(repository(updaterExeName), standin());
    {
        const platform::FileLock other(
            (fPaths.rootPath + QStringLiteral("boot/voltari.lock")).toStdString(), 0,
            platform::FileLock::Takers::Everyone);
        ASSERT_TRUE(other.locked());
        EXPECT_FALSE(renew());
        expectUnchanged();
    }
    EXPECT_TRUE(renew());
    EXPECT_EQ(readTestFile(shared(updaterExeName)), standin());
}

// The copy in boot/shared is left alone only when it is provably the repository's program.
TEST_F(UpdaterRenewal, KeepsOnlyAByteForByteRunnableCopy)
{
    const QByteArray updater = standin();
    QByteArray oneByteOff = updater;
    oneByteOff[oneByteOff.size() / 2] = static_cast<char>(oneByteOff[oneByteOff.size() / 2] ^ 1);
    struct Case {
        const char* name;
        QByteArray inPlace;
        bool runnable;
        bool kept;
    };
    const Case cases[] = {
        {"same bytes, runnable", updater, true, true},
        {"same size, one byte differs", oneByteOff, true, false},
        {"a cut copy", updater.left(updater.size() - 1), true, false},
#ifndef Q_OS_WIN
        // Windows has no mode that keeps a file from running: its name's extension decides.
        {"same bytes, not runnable", updater, false, false},
#endif
    };
    writeTestFile(repository(updaterExeName), updater);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString inPlace = shared(updaterExeName);
        writeTestFile(inPlace, c.inPlace);
        QFile::Permissions modes = QFile::ReadOwner | QFile::WriteOwner;
        if (c.runnable) {
            modes |= QFile::ExeOwner;
        }
        ASSERT_TRUE(QFile::setPermissions(inPlace, modes));
        const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-3);
        {
            QFile file(inPlace);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
        }

        int asked = 0;
        EXPECT_TRUE(renew(vouchingForTheRepository({}, &asked)));
        EXPECT_EQ(asked, c.kept ? 0 : 1) << "the digest is asked for only when a copy is due";
        EXPECT_EQ(readTestFile(inPlace), updater);
        EXPECT_TRUE(QFileInfo(inPlace).isExecutable());
        EXPECT_EQ(QFileInfo(inPlace).lastModified().toSecsSinceEpoch() == old.toSecsSinceEpoch(),
                  c.kept);
    }
}

// Windows neither replaces nor removes a program while it runs (an updater that is still on its
// way out after a restart): it is moved aside, and goes at a start after it has ended.
TEST_F(UpdaterRenewal, ARunningUpdaterMakesWayAndIsRemovedOnceEnded)
{
    const QByteArray running = standin();
    writeTestFile(shared(updaterExeName), running);
    ASSERT_TRUE(QFile::setPermissions(shared(updaterExeName),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray updater = running + QByteArrayLiteral("\nthe next updater\n");
    writeTestFile(repository(updaterExeName), updater);
    RunningProgram old(shared(updaterExeName).toStdString(), {}, {"BREVANT_STANDIN_NO_WINDOW=1"});

    EXPECT_TRUE(renew());
    EXPECT_EQ(readTestFile(shared(updaterExeName)), updater);
    const QStringList movedAside =
        QDir(fPaths.sharedPath).entryList({updaterExeName + QStringLiteral(".old~*")});
    EXPECT_EQ(movedAside.size(), 1) << movedAside.join(u' ').toStdString();

    old.kill();
    ASSERT_TRUE(old.waitForExit(20s).has_value());
    EXPECT_TRUE(waitUntil(
        [&] {
            EXPECT_TRUE(renew());
            return QDir(fPaths.sharedPath).entryList({QStringLiteral("*.old~*")}).isEmpty();
        },
        10s));
    EXPECT_EQ(readTestFile(shared(updaterExeName)), updater);
}

} // namespace
