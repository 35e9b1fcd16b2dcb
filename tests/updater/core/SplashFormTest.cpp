#include "core/ui/SplashForm.h"

#include "TestDesktop.h"
#include "shared/InstanceQueries.h"

#include <QApplication>
#include <QBitmap>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The splash operations with the real window under Xvfb.
class SplashForm : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testdesktop::available()) << "window tests need an X display (DISPLAY)";
        setSplashEnabled(true);
        fBinding.emplace([] { return std::make_unique<TSplashForm>(); });
    }
    void TearDown() override
    {
        fBinding.reset();
        setSplashEnabled(false);
    }

    std::optional<TSplashBinding> fBinding;

    static TSplashForm* window()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* form = qobject_cast<TSplashForm*>(widget)) {
                return form;
            }
        }
        return nullptr;
    }
    static QString text(const char* label)
    {
        return window()->findChild<QLabel*>(QString::fromLatin1(label))->text();
    }
    static QProgressBar* bar()
    {
        return window()->findChild<QProgressBar*>(QStringLiteral("pBar"));
    }
};

TEST_F(SplashForm, ShowsTheLogAndTheProgressBarAsAsked)
{
    EXPECT_EQ(window(), nullptr);
    TfSplashWindow::SetAppInfo(QStringLiteral("ignored"), QStringLiteral("1"));
    EXPECT_EQ(window(), nullptr);

    TfSplashWindow::ShowSplash(QStringLiteral("buscando config. de bases..."), true, 0, 0);
    ASSERT_NE(window(), nullptr);
    EXPECT_TRUE(window()->isVisible());
    EXPECT_FALSE(bar()->isVisible());
    EXPECT_EQ(window()->size(), QSize(562, 326));
    EXPECT_EQ(window()->windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);

    TfSplashWindow::ShowSplash(QStringLiteral("Analizando Artefactos..."), true, 0, 0);
    TfSplashWindow::ShowSplash(QStringLiteral("Analizando 1 de 2 Artefatos"), false, 0, 2);
    TfSplashWindow::ShowSplash(QStringLiteral("Analizando 2 de 2 Artefatos"), false, 150, 200);
    EXPECT_EQ(text("lbStatus"),
              QStringLiteral("buscando config. de bases...\nAnalizando 2 de 2 Artefatos"));
    EXPECT_TRUE(bar()->isVisible());
    EXPECT_EQ(bar()->value(), 150);
    EXPECT_EQ(bar()->maximum(), 200);

    TfSplashWindow::SetAppInfo(QStringLiteral("http://127.0.0.1:8180/rest/"), QString());
    EXPECT_EQ(text("lbAppUrl"), QStringLiteral("http://127.0.0.1:8180/rest/"));
    EXPECT_EQ(text("lblBrevantVersion"), QStringLiteral("Imbriq ERP, V."));
    EXPECT_EQ(text("lblBrevantInterno"), QStringLiteral("Imbriq-Bootstrap-SaaS"));

    TfSplashWindow::SetMarquee();
    TfSplashWindow::ShowSplash(QStringLiteral("Aguarde..."), true, 100, 100);
    EXPECT_TRUE(bar()->isVisible());
    EXPECT_EQ(bar()->maximum(), 0);
}

// The window's shape must be the card exactly: a lime pixel inside it shows as a green speck at
// the rounded corners, a card pixel outside it is cut away.
TEST_F(SplashForm, TheWindowIsExactlyTheNonLimePartOfThePicture)
{
    TfSplashWindow::ShowSplash(QStringLiteral("x"), true, 0, 0);
    ASSERT_NE(window(), nullptr);
    const QLabel* background = window()->findChild<QLabel*>(QStringLiteral("background"));
    ASSERT_NE(background, nullptr);
    const QImage picture = background->pixmap().toImage();
    const QRegion shape = window()->mask();
    ASSERT_FALSE(shape.isEmpty());
    int differing = 0;
    for (int y = 0; y < window()->height(); ++y) {
        for (int x = 0; x < window()->width(); ++x) {
            const QPoint inPicture = QPoint(x, y) - background->pos();
            const bool card = picture.pixelColor(inPicture) != QColor(0x00, 0xFF, 0x00);
            if (card != shape.contains(QPoint(x, y))) {
                ++differing;
            }
        }
    }
    EXPECT_EQ(differing, 0);
    // The corners are cut, the middle is not.
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_TRUE(shape.contains(QPoint(window()->width() / 2, window()->height() / 2)));
}

TEST_F(SplashForm, HidingKeepsTheLogDestroyingStartsAfresh)
{
    TfSplashWindow::ShowSplash(QStringLiteral("uno"), true, 0, 0);
    TfSplashWindow::HideSplash(false);
    ASSERT_NE(window(), nullptr);
    EXPECT_FALSE(window()->isVisible());
    TfSplashWindow::ShowSplash(QStringLiteral("dos"), true, 0, 0);
    EXPECT_EQ(text("lbStatus"), QStringLiteral("uno\ndos"));

    TfSplashWindow::HideSplash(true);
    TfSplashWindow::HideSplash(true);
    QApplication::processEvents();
    EXPECT_EQ(window(), nullptr);
    TfSplashWindow::ShowSplash(QStringLiteral("tres"), false, 0, 0);
    EXPECT_EQ(text("lbStatus"), QStringLiteral("tres"));
    EXPECT_EQ(text("lbAppUrl"), QStringLiteral("servicio en"));
}

TEST_F(SplashForm, TheWindowGoesWithItsBinding)
{
    TfSplashWindow::ShowSplash(QStringLiteral("uno"), true, 0, 0);
    ASSERT_NE(window(), nullptr);
    fBinding.reset();
    EXPECT_EQ(window(), nullptr);
    TfSplashWindow::ShowSplash(QStringLiteral("dos"), true, 0, 0);
    EXPECT_EQ(window(), nullptr);
}

TEST_F(SplashForm, NothingHappensWhileTheSplashIsOff)
{
    setSplashEnabled(false);
    TfSplashWindow::ShowSplash(QStringLiteral("uno"), true, 0, 0);
    EXPECT_EQ(window(), nullptr);
}

} // namespace
