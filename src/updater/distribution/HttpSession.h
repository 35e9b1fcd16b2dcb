#pragma once

#include "records/TransportSettings.h"

#include <QByteArray>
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

// Where a download continues: the bytes a partial file already holds, and the validator (ETag
// or Last-Modified) the server gave the file then. The server sends the rest only while the file
// still has that validator, else the whole file.
struct THttpContinuation {
    qint64 from = 0;
    QByteArray validator;
};

// Takes the body of a successful answer. `begin` comes before its first byte with the offset in
// the file where that byte belongs (0 for the whole file) and the validator the server gives the
// file (empty when it gives none); `receive` then takes the bytes. Each answers false to stop.
struct THttpReceiver {
    std::function<bool(qint64 offset, const QByteArray& validator)> begin;
    std::function<bool(const char*, size_t)> receive;
};

// Downloads from the update server over a connection kept open from one request to the next,
// so a recipe of many small artefacts costs a round trip per artefact and little more. Applies
// the whole transport: certificates, proxy with its credentials, redirects and time limits.
// One session serves one thread at a time.
class THttpSession final {
public:
    explicit THttpSession(const TTransportSettings& transport);
    ~THttpSession();
    THttpSession(const THttpSession&) = delete;
    THttpSession& operator=(const THttpSession&) = delete;

    // Streams the body of a successful GET to `receiver`, asking for the rest only when a
    // continuation is given; the bodies of redirects and of error answers are not passed on.
    // The whole request ends after `timeLimit` (a passing failure), besides the transport's
    // limits; zero: no such limit.
    THttpResult get(const QUrl& url, const THttpContinuation& continuation,
                    const THttpReceiver& receiver,
                    std::chrono::milliseconds timeLimit = std::chrono::milliseconds::zero());

    const TTransportSettings& transport() const { return fTransport; }

private:
    void* fHandle;
    TTransportSettings fTransport;
    std::string fUserAgent;
    std::string fCaFile;
    QByteArray fCaBundle;
    std::string fProxy;
    std::string fProxyUser;
    std::string fProxyPassword;
    std::string fRange;
};
