#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <chrono>

// One HTTP request, waited for on the calling thread (whose events go on meanwhile). A request
// fails when no answer comes: no connection, a refused TLS peer, a time-out (`connectTimeout`
// until the answer begins, `idleTimeout` without progress after that).
struct TBlockingRequest {
    std::chrono::milliseconds connectTimeout{60000};
    std::chrono::milliseconds idleTimeout{30000};

    // The answer's body whatever its status; empty when the request failed.
    QByteArray get(const QNetworkRequest& request) const;
    QByteArray post(const QNetworkRequest& request, const QByteArray& body) const;
    // The HTTP status code of the answer to a GET, after the redirects the request lets the
    // network layer follow; 0 when the request failed.
    int getStatus(const QNetworkRequest& request) const;

private:
    struct Answer {
        int status = 0;
        QByteArray body;
    };

    Answer run(const QNetworkRequest& request, const QByteArray* body) const;
};
