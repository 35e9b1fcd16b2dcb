#pragma once

#include "records/TransportSettings.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <limits>

// One HTTP request through the given transport, waited for on the calling thread (whose events
// go on meanwhile). A request fails when no answer comes: no connection, a refused TLS peer, a
// time limit passed (see TTransportSettings). The request's URL and headers are the caller's;
// agent name, certificates, redirects, proxy and time limits are the transport's.
class TBlockingRequest final {
public:
    // The HTTP status after redirects (0 when the request failed) and the answer's body.
    struct Answer {
        int status = 0;
        QByteArray body;
        // The body was longer than the limit asked for: the request failed without reading it
        // all.
        bool tooLarge = false;
    };

    explicit TBlockingRequest(TTransportSettings transport);

    // The answer's body whatever its status; empty when the request failed.
    QByteArray get(const QNetworkRequest& request) const;
    QByteArray post(const QNetworkRequest& request, const QByteArray& body) const;
    // The HTTP status code of the answer to a GET, after redirects; 0 when the request failed.
    int getStatus(const QNetworkRequest& request) const;
    // The whole answer to a GET whose body may hold at most `maximumBytes`.
    Answer fetch(const QNetworkRequest& request, qint64 maximumBytes) const
    {
        return run(request, nullptr, maximumBytes);
    }

private:
    Answer run(const QNetworkRequest& request, const QByteArray* body,
               qint64 maximumBytes = std::numeric_limits<qint64>::max()) const;

    TTransportSettings fTransport;
};
