/*
 * Streams one network reply into the sink: start() opens the sink and wires the reply,
 * readAvailable() moves bytes over in chunks, and complete() drains what is left, has the sink
 * decide on acceptance and emits finished. The sink's oversize state links them, since it stops
 * reading and aborts the reply.
 */
#include "ArtefactTransfer.h"

#include "ReplyDeadline.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {
// Bounds what Qt buffers per download, so memory does not grow with the artefact's size.
constexpr qint64 readBufferSize = 1024 * 1024;
} // namespace

TArtefactTransfer::TArtefactTransfer(QNetworkAccessManager& network, QObject* parent)
    : QObject(parent)
    , fNetwork(network)
    , fChunk(readBufferSize, Qt::Uninitialized)
{}

TArtefactTransfer::~TArtefactTransfer()
{
    // abort() can emit finished at once; complete() then runs inside it and clears fReply, so the
    // delete acts on null.
    if (fReply) {
        fReply->abort();
        delete fReply;
    }
}

void TArtefactTransfer::start(const TTransportSettings& transport, const QUrl& url,
                              const QString& target, const QString& expectedSha1,
                              const QString& expectedSha256, qint64 expectedSize)
{
    if (!fSink.open(target, expectedSha1, expectedSha256)) {
        // Queued, so that finished comes after start() has returned and the caller can begin
        // waiting first.
        QMetaObject::invokeMethod(
            this, [this] { emit finished(false, false); }, Qt::QueuedConnection);
        return;
    }
    fSink.limitSize(expectedSize);
    fNetwork.setProxy(transport.proxyFor(url));
    fReply = fNetwork.get(transport.request(url));
    new TReplyDeadline(*fReply, transport);
    if (expectedSize >= 0) {
        fTimeLimit.setSingleShot(true);
        connect(&fTimeLimit, &QTimer::timeout, fReply, &QNetworkReply::abort);
        fTimeLimit.start(transport.artefactTimeLimit(expectedSize));
    }
    fReply->setReadBufferSize(readBufferSize);
    connect(fReply, &QNetworkReply::readyRead, this, &TArtefactTransfer::readAvailable);
    connect(fReply, &QNetworkReply::finished, this, &TArtefactTransfer::complete);
}

void TArtefactTransfer::readAvailable()
{
    if (fSink.oversize()) {
        return;
    }
    while (fReply->bytesAvailable() > 0) {
        const qint64 count = fReply->read(fChunk.data(), fChunk.size());
        if (count <= 0) {
            break;
        }
        if (!fSink.write(fChunk.constData(), count) && fSink.oversize()) {
            // Nothing more is read: the reply ends here, and complete() reports it.
            fReply->abort();
            // complete() may already have run inside abort() and cleared fReply, so the loop must
            // not touch it again.
            return;
        }
    }
    emit bytesReceived(received());
}

void TArtefactTransfer::complete()
{
    fTimeLimit.stop();
    // Bytes still buffered when the reply finished must reach the sink before finish() judges the
    // file.
    readAvailable();
    const bool ended = fReply->error() == QNetworkReply::NoError;
    fReply->deleteLater();
    fReply.clear();
    const bool accepted = fSink.finish(ended);
    emit finished(ended, accepted);
}
