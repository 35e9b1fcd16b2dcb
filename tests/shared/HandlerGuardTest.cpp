#include "shared/HandlerGuard.h"

#include "shared/MessageBox.h"

#include <QCoreApplication>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace {

struct ShownBox {
    TMessageBox::Icon icon;
    QString caption;
    QString text;
};

class HandlerGuard : public testing::Test {
protected:
    void SetUp() override
    {
        QCoreApplication::setApplicationName(QStringLiteral("Voltari.bootstrap"));
        TMessageBox::setPresenter(
            [this](TMessageBox::Icon icon, const QString& caption, const QString& text) {
                shown.push_back({icon, caption, text});
            });
    }
    void TearDown() override { TMessageBox::setPresenter({}); }

    std::vector<ShownBox> shown;
};

struct RaisedCase {
    const char* name;
    std::function<void()> handler;
    const char* text;
};

class HandlerGuardRaises : public HandlerGuard, public testing::WithParamInterface<RaisedCase> {};

TEST_P(HandlerGuardRaises, TheErrorIsShownInAnErrorBoxCaptionedWithTheProgramsName)
{
    EXPECT_FALSE(runHandler(GetParam().handler));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].icon, TMessageBox::Icon::Error);
    EXPECT_EQ(shown[0].caption, QStringLiteral("Voltari.bootstrap"));
    EXPECT_EQ(shown[0].text, QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Errors, HandlerGuardRaises,
    testing::Values(RaisedCase{"AnException", [] { throw std::runtime_error("Puerto invalido."); },
                               "Puerto invalido."},
                    RaisedCase{"SomethingElse", [] { throw 42; }, "Error desconocido."}),
    [](const testing::TestParamInfo<RaisedCase>& info) { return std::string(info.param.name); });

TEST_F(HandlerGuard, AHandlerThatEndsShowsNothing)
{
    bool ran = false;
    EXPECT_TRUE(runHandler([&ran] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(shown.empty());
}

TEST_F(HandlerGuard, AnErrorBoxOfCoreCodeHasTheSameCaptionAndIcon)
{
    TMessageBox::showError(QStringLiteral("El servidor no responde."));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].icon, TMessageBox::Icon::Error);
    EXPECT_EQ(shown[0].caption, QStringLiteral("Voltari.bootstrap"));
    EXPECT_EQ(shown[0].text, QStringLiteral("El servidor no responde."));
}

} // namespace
