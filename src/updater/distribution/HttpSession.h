#pragma once

#include "TransportSettings.h"

#include <QUrl>
#include <chrono>
#include <functional>
#include <string>

// How one GET ended.
struct THttpResult {
    // The whole body of a successful answer (2xx) arrived.
    bool complete = false;
    // A failure that may pass: no connection, a reset or cut transfer, a time limit, or an
    // answer 408, 429, 500, 502, 503 or 504. Worth another try after a pause.
    bool transient = false;
    // The pause the server asked for (Retry-After), zero when it asked for none.
    std::chrono::seconds retryAfter{0};
};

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

    // Streams the body of a successful GET to `receive`, which answers false to stop; the
    // bodies of redirects and of error answers are not passed on.
    THttpResult get(const QUrl& url, const std::function<bool(const char*, size_t)>& receive);

    const TTransportSettings& transport() const { return fTransport; }

private:
    void* fHandle;
    TTransportSettings fTransport;
    std::string fUserAgent;
    std::string fCaFile;
    std::string fProxy;
    std::string fProxyUser;
    std::string fProxyPassword;
};
