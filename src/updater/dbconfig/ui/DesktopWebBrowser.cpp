#include "DesktopWebBrowser.h"

#include "dbconfig/WebBrowser.h"

#include <QDesktopServices>

void bindDesktopWebBrowser()
{
    TWebBrowser::setOpener([](const QUrl& url) { QDesktopServices::openUrl(url); });
}
