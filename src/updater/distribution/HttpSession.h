#pragma once

#include <QUrl>
#include <functional>
#include <string>

// Downloads from the update server over a connection kept open from one request to the next,
// so a recipe of many small artefacts costs a round trip per artefact and little more. TLS
// peers are verified against the system's certificates plus the configured CA file; the proxy
// is the one the application uses. One session serves one thread.
class THttpSession final {
public:
    THttpSession();
    ~THttpSession();
    THttpSession(const THttpSession&) = delete;
    THttpSession& operator=(const THttpSession&) = delete;

    // Streams the body of a GET (whatever its status) to `receive`, which answers false to stop.
    // True when the transfer ran to its end.
    bool get(const QUrl& url, const std::function<bool(const char*, size_t)>& receive);

private:
    void* fHandle;
    std::string fUserAgent;
    std::string fCaFile;
};
