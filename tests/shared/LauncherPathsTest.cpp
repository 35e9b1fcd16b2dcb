#include "shared/LauncherPaths.h"

#include "Programs.h"
#include "TestFiles.h"
#include "TestSandbox.h"
#include "shared/MessageBox.h"
#include "shared/ProgramGuard.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

namespace {

const QString updaterFolder = QStringLiteral("BREVANT-BOOTSTRAP/APP/Voltari.bootstrap");
const QString updaterFile = QStringLiteral("Voltari.bootstrap.exe");

// A source of trust that vouches for `bytes` and counts how often it was asked.
TTrustedDigest vouchingFor(const QByteArray& bytes, int* asked = nullptr)
{
    return [bytes, asked](const QString&, QString&) {
        if (asked != nullptr) {
            ++*asked;
        }
        return std::optional(
            TFileDigest{QCryptographicHash::Sha256,
                        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()});
    };
}

TEST(LauncherPaths, FoldersHangBelowTheRoot)
{
    const TLauncherPaths paths = TLauncherPaths::fromRoot(QStringLiteral("/opt/imbriq"));
    EXPECT_EQ(paths.rootPath, QDir::toNativeSeparators(QStringLiteral("/opt/imbriq/")));
    EXPECT_EQ(paths.repositoryPath,
              QDir::toNativeSeparators(QStringLiteral("/opt/imbriq/repository/")));
    EXPECT_EQ(paths.sharedPath,
              QDir::toNativeSeparators(QStringLiteral("/opt/imbriq/boot/shared/")));
    EXPECT_EQ(TLauncherPaths::fromRoot(QStringLiteral("/opt/imbriq/")).rootPath, paths.rootPath);
}

TEST(LauncherPaths, CopyFromRepositoryReplacesTheRunningCopyAndMakesItRunnable)
{
    const TLauncherPaths paths =
        TLauncherPaths::fromRoot(QString::fromStdString(makeTestFolder("install").string()));
    QFile program(probeProgram());
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    const QByteArray newUpdater = program.readAll();
    writeTestFile(paths.repositoryPath + updaterFolder + u'/' + updaterFile, newUpdater);
    writeTestFile(paths.sharedPath + updaterFile, "old updater");

    EXPECT_TRUE(copyFromRepository(paths, updaterFolder, updaterFile, vouchingFor(newUpdater)));
    EXPECT_EQ(readTestFile(paths.sharedPath + updaterFile), newUpdater);
    EXPECT_TRUE(QFileInfo(paths.sharedPath + updaterFile).isExecutable());
    EXPECT_EQ(QDir(paths.sharedPath).entryList(QDir::Files), QStringList{updaterFile});
}

// The copy in boot/shared is left alone only when it is provably the repository's program.
TEST(LauncherPaths, CopyFromRepositoryKeepsOnlyAByteForByteRunnableCopy)
{
    QFile program(probeProgram());
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    const QByteArray updater = program.readAll();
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TLauncherPaths paths =
            TLauncherPaths::fromRoot(QString::fromStdString(makeTestFolder("install").string()));
        writeTestFile(paths.repositoryPath + updaterFolder + u'/' + updaterFile, updater);
        const QString inPlace = paths.sharedPath + updaterFile;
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
        EXPECT_TRUE(
            copyFromRepository(paths, updaterFolder, updaterFile, vouchingFor(updater, &asked)));
        EXPECT_EQ(asked, c.kept ? 0 : 1) << "the digest is asked for only when a copy is due";
        EXPECT_EQ(readTestFile(inPlace), updater);
        EXPECT_TRUE(QFileInfo(inPlace).isExecutable());
        EXPECT_EQ(QFileInfo(inPlace).lastModified().toSecsSinceEpoch() == old.toSecsSinceEpoch(),
                  c.kept);
    }
}

TEST(LauncherPaths, AFailedCopyChangesNothing)
{
    const TLauncherPaths paths =
        TLauncherPaths::fromRoot(QString::fromStdString(makeTestFolder("install").string()));
    writeTestFile(paths.sharedPath + updaterFile, "running updater");
    EXPECT_FALSE(copyFromRepository(paths, updaterFolder, updaterFile, vouchingFor("any")));
    EXPECT_EQ(readTestFile(paths.sharedPath + updaterFile), QByteArray("running updater"));
    EXPECT_EQ(QDir(paths.sharedPath).entryList(QDir::Files), QStringList{updaterFile});
}

// Only bytes that hash to the digest as they are copied take the place of the running copy;
// bytes with another digest, or no digest to be trusted, leave it and nothing beside it.
TEST(LauncherPaths, CopyFromRepositoryCopiesOnlyBytesWithTheTrustedDigest)
{
    struct Case {
        const char* name;
        TTrustedDigest trusted;
    };
    const Case cases[] = {
        {"another SHA-256", vouchingFor("the released updater")},
        {"another SHA-1",
         [](const QString&, QString&) {
             return std::optional(TFileDigest{QCryptographicHash::Sha1, QByteArray(40, 'a')});
         }},
        {"no digest",
         [](const QString&, QString& why) {
             why = QStringLiteral("no key");
             return std::optional<TFileDigest>();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TLauncherPaths paths =
            TLauncherPaths::fromRoot(QString::fromStdString(makeTestFolder("install").string()));
        writeTestFile(paths.repositoryPath + updaterFolder + u'/' + updaterFile, "replaced");
        writeTestFile(paths.sharedPath + updaterFile, "running updater");
        EXPECT_FALSE(copyFromRepository(paths, updaterFolder, updaterFile, c.trusted));
        EXPECT_EQ(readTestFile(paths.sharedPath + updaterFile), QByteArray("running updater"));
        EXPECT_EQ(QDir(paths.sharedPath).entryList(QDir::Files), QStringList{updaterFile});
    }
}

TEST(ProgramGuard, AnErrorReachingTheTopIsShownAndEndsWithOne)
{
    QStringList shown;
    TMessageBox::setPresenter(
        [&](TMessageBox::Icon icon, const QString& caption, const QString& text) {
            EXPECT_EQ(icon, TMessageBox::Icon::Error);
            shown << caption + u'|' + text;
        });
    EXPECT_EQ(runGuarded(QStringLiteral("Brevant"), [] { return 0; }), 0);
    EXPECT_EQ(runGuarded(QStringLiteral("Brevant"),
                         []() -> int { throw std::runtime_error("No se pudo crear la carpeta"); }),
              1);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Brevant|No se pudo crear la carpeta")});
    TMessageBox::setPresenter({});
}

} // namespace
