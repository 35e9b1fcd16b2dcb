/*
 * Checks that the opener set by bindDesktopWebBrowser passes web addresses to the desktop and
 * refuses others.
 */
#include "dbconfig/ui/DesktopWebBrowser.h"

#include "dbconfig/WebBrowser.h"

#include <QDesktopServices>
#include <QObject>
#include <gtest/gtest.h>

namespace {

// Takes the desktop's URL requests in place of the programs that handle them.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> caught;

public slots:
    // Must remain a slot, as QDesktopServices calls it by name.
    void open(const QUrl& url) { caught.push_back(url); }
};

TEST(DesktopWebBrowser, HandsWebAddressesToTheDesktop)
{
    UrlCatcher catcher;
    // "file" is caught too, so a file address passed on by mistake would show up in the count
    // instead of opening a program.
    for (const char* scheme : {"http", "https", "file"}) {
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    }
    bindDesktopWebBrowser();

    EXPECT_TRUE(TWebBrowser::open(QUrl(QStringLiteral("https://127.0.0.1:8091/BrevantX/"))));
    EXPECT_FALSE(TWebBrowser::open(QUrl(QStringLiteral("file:///etc/passwd"))));
    ASSERT_EQ(catcher.caught.size(), 1u);
    EXPECT_EQ(catcher.caught[0], QUrl(QStringLiteral("https://127.0.0.1:8091/BrevantX/")));

    // The opener and the handlers are global and would outlast the local catcher.
    TWebBrowser::setOpener(nullptr);
    for (const char* scheme : {"http", "https", "file"}) {
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
}

} // namespace

#include "DesktopWebBrowserTest.moc"
