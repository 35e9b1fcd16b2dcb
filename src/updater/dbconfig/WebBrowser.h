#pragma once

#include <QUrl>
#include <functional>

// The user's web browser as core code reaches it. The user interface binds the desktop's
// browser at start-up; tests bind a recorder. Only web addresses ever reach the binding: a
// file, a program or any other scheme handed to the desktop would be opened by whatever
// handles it.
class TWebBrowser final {
public:
    using Opener = std::function<void(const QUrl& url)>;

    TWebBrowser() = delete;

    static void setOpener(Opener opener);
    // Whether the address is http or https with a host.
    static bool isWebAddress(const QUrl& url);
    // Hands a web address to the browser; false, and nothing opened, for any other.
    static bool open(const QUrl& url);
};
