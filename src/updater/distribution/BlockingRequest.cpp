#include "BlockingRequest.h"

#include "ReplyDeadline.h"
#include "shared/EventWait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {
// What Qt holds of a body before it is taken.
constexpr qint64 readBufferSize = 64 * 1024;
} // namespace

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
                                               const QByteArray* body, qint64 maximumBytes) const
{
    QNetworkRequest prepared = fTransport.request(request.url());
    for (const QByteArray& header : request.rawHeaderList()) {
        prepared.setRawHeader(header, request.rawHeader(header));
    }
    QNetworkAccessManager network;
    network.setProxy(fTransport.proxyFor(request.url()));
    QNetworkReply* reply = body != nullptr ? network.post(prepared, *body) : network.get(prepared);
    const TReplyDeadline* deadline = new TReplyDeadline(*reply, fTransport);
    // The body is taken as it arrives, so that one over the limit is dropped, and the transfer
    // ended, long before all of it could be in memory.
    reply->setReadBufferSize(readBufferSize);
    QByteArray received;
    bool tooLarge = false;
    TEventWait answered;
    const auto refuse = [&] {
        tooLarge = true;
        received.clear();
        reply->abort();
    };
    const auto take = [&] {
        if (!tooLarge) {
            received += reply->readAll();
            if (received.size() > maximumBytes) {
                refuse();
            }
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &answered, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!tooLarge && length.isValid() && length.toLongLong() > maximumBytes) {
            refuse();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &answered, take);
    QObject::connect(reply, &QNetworkReply::finished, &answered, &TEventWait::finish);
    if (!reply->isFinished()) {
        answered.wait();
    }
    take();
    // An HTTP error status still carries the service's page; a transport failure (no answer, a
    // broken or stalled transfer, a refused redirect or proxy) carries none.
    const int error = reply->error();
    const bool transportFailed = tooLarge || deadline->timedOut() || (error > 0 && error < 200);
    Answer answer;
    answer.tooLarge = tooLarge;
    if (!transportFailed) {
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }
    if (answer.status != 0) {
        answer.body = std::move(received);
    }
    reply->deleteLater();
    return answer;
}
