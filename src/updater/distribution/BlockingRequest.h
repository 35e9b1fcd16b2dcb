#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <chrono>

// One request to the update service, waited for on the calling thread (whose events go on
// meanwhile). The answer's body whatever its status; empty when the request failed (no
// connection, a time-out: `connectTimeout` until the answer begins, `idleTimeout` without
// progress after that).
struct TBlockingRequest {
    std::chrono::milliseconds connectTimeout{60000};
    std::chrono::milliseconds idleTimeout{30000};

    QByteArray get(const QNetworkRequest& request) const;
    QByteArray post(const QNetworkRequest& request, const QByteArray& body) const;

private:
    QByteArray run(const QNetworkRequest& request, const QByteArray* body) const;
};
