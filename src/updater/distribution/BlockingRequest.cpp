#include "BlockingRequest.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

QByteArray TBlockingRequest::get(const QNetworkRequest& request) const
{
    return run(request, nullptr).body;
}

QByteArray TBlockingRequest::post(const QNetworkRequest& request, const QByteArray& body) const
{
    return run(request, &body).body;
}

int TBlockingRequest::getStatus(const QNetworkRequest& request) const
{
    return run(request, nullptr).status;
}

TBlockingRequest::Answer TBlockingRequest::run(const QNetworkRequest& request,
                                               const QByteArray* body) const
{
    QNetworkAccessManager network;
    QNetworkReply* reply = body != nullptr ? network.post(request, *body) : network.get(request);
    QEventLoop loop;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    watchdog.start(connectTimeout);
    bool timedOut = false;
    QObject::connect(&watchdog, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    const auto progressed = [&] {
        watchdog.start(idleTimeout);
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, progressed);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, progressed);
    QObject::connect(reply, &QNetworkReply::uploadProgress, &loop, progressed);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) {
        loop.exec();
    }
    // An HTTP error status still carries the service's page; a transport failure carries none.
    Answer answer;
    if (!timedOut) {
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }
    if (answer.status != 0) {
        answer.body = reply->readAll();
    }
    reply->deleteLater();
    return answer;
}
