#include "WebBrowser.h"

#include <QTextStream>

namespace {
TWebBrowser::Opener& opener()
{
    static TWebBrowser::Opener bound;
    return bound;
}
} // namespace

void TWebBrowser::setOpener(Opener newOpener)
{
    opener() = std::move(newOpener);
}

bool TWebBrowser::isWebAddress(const QUrl& url)
{
    return url.isValid() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool TWebBrowser::open(const QUrl& url)
{
    if (!isWebAddress(url)) {
        return false;
    }
    if (opener()) {
        opener()(url);
    } else {
        QTextStream(stderr) << QStringLiteral("open ") << url.toString(QUrl::FullyEncoded)
                            << Qt::endl;
    }
    return true;
}
