#pragma once

#include "records/TransportSettings.h"

#include <QObject>
#include <QTimer>

class QNetworkReply;

// Applies the transport's time limits to one reply of Qt's network access: the connect limit
// until the request is sent, the first-byte limit until the answer begins, then the idle limit
// (with its minimum speed) for the body. A reply over its limit is aborted.
class TReplyDeadline final : public QObject {
    Q_OBJECT

public:
    TReplyDeadline(QNetworkReply& reply, const TTransportSettings& transport);

    bool timedOut() const { return fTimedOut; }

private:
    void expired();
    void answerBegan();

    QNetworkReply& fReply;
    QTimer fTimer;
    std::chrono::milliseconds fFirstByte;
    std::chrono::milliseconds fIdle;
    qint64 fMinimumPerWindow;
    qint64 fReceived = 0;
    qint64 fReceivedAtWindowStart = 0;
    bool fAnswering = false;
    bool fTimedOut = false;
};
