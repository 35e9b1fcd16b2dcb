#pragma once

#include "ArtefactSink.h"
#include "records/TransportSettings.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QNetworkAccessManager;
class QNetworkReply;

// One download into a file (see TArtefactSink) through Qt's network access and the given
// transport (proxy, certificates, redirects, time limits), served by the event loop of the
// thread it lives on.
class TArtefactTransfer final : public QObject {
    Q_OBJECT

public:
    explicit TArtefactTransfer(QNetworkAccessManager& network, QObject* parent = nullptr);
    ~TArtefactTransfer() override;

    // `expectedSha1` empty: any complete transfer is accepted; `expectedSha256` is checked too
    // when given. With an `expectedSize` (not negative) the transfer also ends, not accepted, as
    // soon as more bytes arrive, or once it took the transport's time limit for that size.
    void start(const TTransportSettings& transport, const QUrl& url, const QString& target,
               const QString& expectedSha1, const QString& expectedSha256 = QString(),
               qint64 expectedSize = -1);

    qint64 received() const { return fSink.received(); }
    const QString& digest() const { return fSink.digest(); }

signals:
    void bytesReceived(qint64 total);
    // `ended`: the transfer ran to its end; `accepted`: the target now holds the new bytes.
    void finished(bool ended, bool accepted);

private:
    void readAvailable();
    void complete();

    QNetworkAccessManager& fNetwork;
    QPointer<QNetworkReply> fReply;
    TArtefactSink fSink;
    QByteArray fChunk;
    QTimer fTimeLimit;
};
