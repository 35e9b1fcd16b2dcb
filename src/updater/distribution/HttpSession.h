#pragma once

#include "TransportSettings.h"

#include <QUrl>
#include <functional>
#include <string>

// Downloads from the update server over a connection kept open from one request to the next,
// so a recipe of many small artefacts costs a round trip per artefact and little more. Applies
// the whole transport: certificates, proxy with its credentials, redirects and time limits.
// One session serves one thread.
class THttpSession final {
public:
    explicit THttpSession(const TTransportSettings& transport);
    ~THttpSession();
    THttpSession(const THttpSession&) = delete;
    THttpSession& operator=(const THttpSession&) = delete;

    // Streams the body of a GET (whatever its status) to `receive`, which answers false to
    // stop; the bodies of redirects are not passed on. True when the transfer ran to its end.
    bool get(const QUrl& url, const std::function<bool(const char*, size_t)>& receive);

private:
    void* fHandle;
    TTransportSettings fTransport;
    std::string fUserAgent;
    std::string fCaFile;
    std::string fProxy;
    std::string fProxyUser;
    std::string fProxyPassword;
};
