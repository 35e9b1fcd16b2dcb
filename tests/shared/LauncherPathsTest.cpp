#include "shared/LauncherPaths.h"

#include "shared/MessageBox.h"
#include "shared/ProgramGuard.h"

#include <QDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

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
