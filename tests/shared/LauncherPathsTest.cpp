#include "shared/LauncherPaths.h"

#include "Programs.h"
#include "TestFiles.h"
#include "TestSandbox.h"
#include "shared/MessageBox.h"
#include "shared/ProgramGuard.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

const QString updaterFolder = QStringLiteral("BREVANT-BOOTSTRAP/APP/Voltari.bootstrap");
const QString updaterFile = QStringLiteral("Voltari.bootstrap.exe");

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

    EXPECT_TRUE(copyFromRepository(paths, updaterFolder, updaterFile));
    EXPECT_EQ(readTestFile(paths.sharedPath + updaterFile), newUpdater);
    EXPECT_TRUE(QFileInfo(paths.sharedPath + updaterFile).isExecutable());
    EXPECT_EQ(QDir(paths.sharedPath).entryList(QDir::Files), QStringList{updaterFile});
}

TEST(LauncherPaths, AFailedCopyChangesNothing)
{
    const TLauncherPaths paths =
        TLauncherPaths::fromRoot(QString::fromStdString(makeTestFolder("install").string()));
    writeTestFile(paths.sharedPath + updaterFile, "running updater");
    EXPECT_FALSE(copyFromRepository(paths, updaterFolder, updaterFile));
    EXPECT_EQ(readTestFile(paths.sharedPath + updaterFile), QByteArray("running updater"));
    EXPECT_EQ(QDir(paths.sharedPath).entryList(QDir::Files), QStringList{updaterFile});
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
