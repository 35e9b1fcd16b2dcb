#include "ArtefactTransfer.h"

#include "shared/FileCopy.h"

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
    if (fReply) {
        fReply->abort();
        delete fReply;
    }
    if (fTemporary.isOpen()) {
        fTemporary.remove();
    }
}

void TArtefactTransfer::start(const QNetworkRequest& request, const QString& target,
                              const QString& expectedSha1)
{
    fTarget = target;
    fExpectedSha1 = expectedSha1.toUpper();
    fReceived = 0;
    fWriteFailed = false;
    fHash.Init();
    fTemporary.setFileName(target + QStringLiteral(".download"));
    if (!fTemporary.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fHash.Final();
        QMetaObject::invokeMethod(
            this, [this] { finish(false, false); }, Qt::QueuedConnection);
        return;
    }
    fReply = fNetwork.get(request);
    fReply->setReadBufferSize(readBufferSize);
    connect(fReply, &QNetworkReply::readyRead, this, &TArtefactTransfer::readAvailable);
    connect(fReply, &QNetworkReply::finished, this, &TArtefactTransfer::complete);
}

void TArtefactTransfer::readAvailable()
{
    while (fReply->bytesAvailable() > 0) {
        const qint64 count = fReply->read(fChunk.data(), fChunk.size());
        if (count <= 0) {
            break;
        }
        fHash.Update(fChunk.constData(), count);
        if (!fWriteFailed && fTemporary.write(fChunk.constData(), count) != count) {
            fWriteFailed = true;
        }
        fReceived.store(fReceived.load(std::memory_order_relaxed) + count,
                        std::memory_order_relaxed);
    }
    emit bytesReceived(received());
}

void TArtefactTransfer::complete()
{
    readAvailable();
    const bool ended = fReply->error() == QNetworkReply::NoError && !fWriteFailed;
    fReply->deleteLater();
    fReply.clear();
    fDigest = fHash.Final();
    fTemporary.close();
    const bool wanted = fExpectedSha1.isEmpty() || fDigest == fExpectedSha1;
    if (ended && wanted && fTemporary.error() == QFileDevice::NoError &&
        replaceFile(fTemporary.fileName(), fTarget)) {
        finish(true, true);
        return;
    }
    fTemporary.remove();
    finish(ended, false);
}

void TArtefactTransfer::finish(bool ended, bool accepted)
{
    emit finished(ended, accepted);
}
