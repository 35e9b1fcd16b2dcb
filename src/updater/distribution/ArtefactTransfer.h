#pragma once

#include "SHA1.h"

#include <QFile>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>

class QNetworkAccessManager;
class QNetworkReply;

// Streams one download into a file. The bytes go to a temporary file beside the target and
// through SHA-1 as they arrive; the temporary file replaces the target only when the transfer
// ended without error and, when a digest is expected, its digest matches. Otherwise it is
// removed and the target stays as it was. Lives on the thread whose event loop serves it.
class TArtefactTransfer final : public QObject {
    Q_OBJECT

public:
    explicit TArtefactTransfer(QNetworkAccessManager& network, QObject* parent = nullptr);
    ~TArtefactTransfer() override;

    // `expectedSha1` empty: any complete transfer is accepted.
    void start(const QNetworkRequest& request, const QString& target, const QString& expectedSha1);

    qint64 received() const { return fReceived.load(std::memory_order_relaxed); }
    // The digest of the received bytes, once finished.
    const QString& digest() const { return fDigest; }

signals:
    void bytesReceived(qint64 total);
    // `ended`: the transfer ran to its end; `accepted`: the target now holds the new bytes.
    void finished(bool ended, bool accepted);

private:
    void readAvailable();
    void complete();
    void finish(bool ended, bool accepted);

    QNetworkAccessManager& fNetwork;
    QPointer<QNetworkReply> fReply;
    QFile fTemporary;
    QString fTarget;
    QString fExpectedSha1;
    QString fDigest;
    TSHA1 fHash;
    QByteArray fChunk;
    bool fWriteFailed = false;
    std::atomic<qint64> fReceived{0};
};
