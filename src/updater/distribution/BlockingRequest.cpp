#include "BlockingRequest.h"

#include "ReplyDeadline.h"
#include "shared/EventWait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

TBlockingRequest::TBlockingRequest(TTransportSettings transport)
    : fTransport(std::move(transport))
{}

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
    QNetworkRequest prepared = fTransport.request(request.url());
    for (const QByteArray& header : request.rawHeaderList()) {
        prepared.setRawHeader(header, request.rawHeader(header));
    }
    QNetworkAccessManager network;
    network.setProxy(fTransport.proxyFor(request.url()));
    QNetworkReply* reply = body != nullptr ? network.post(prepared, *body) : network.get(prepared);
    const TReplyDeadline* deadline = new TReplyDeadline(*reply, fTransport);
    TEventWait answered;
    QObject::connect(reply, &QNetworkReply::finished, &answered, &TEventWait::finish);
    if (!reply->isFinished()) {
        answered.wait();
    }
    // An HTTP error status still carries the service's page; a transport failure (no answer, a
    // broken or stalled transfer, a refused redirect or proxy) carries none.
    const int error = reply->error();
    const bool transportFailed = deadline->timedOut() || (error > 0 && error < 200);
    Answer answer;
    if (!transportFailed) {
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }
    if (answer.status != 0) {
        answer.body = reply->readAll();
    }
    reply->deleteLater();
    return answer;
}
