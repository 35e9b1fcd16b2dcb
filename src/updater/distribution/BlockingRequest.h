#pragma once

#include "records/TransportSettings.h"

#include <QByteArray>
#include <QNetworkRequest>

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
    };

    explicit TBlockingRequest(TTransportSettings transport);

    // The answer's body whatever its status; empty when the request failed.
    QByteArray get(const QNetworkRequest& request) const;
    QByteArray post(const QNetworkRequest& request, const QByteArray& body) const;
    // The HTTP status code of the answer to a GET, after redirects; 0 when the request failed.
    int getStatus(const QNetworkRequest& request) const;
    // The whole answer to a GET.
    Answer fetch(const QNetworkRequest& request) const { return run(request, nullptr); }

private:
    Answer run(const QNetworkRequest& request, const QByteArray* body) const;

    TTransportSettings fTransport;
};
