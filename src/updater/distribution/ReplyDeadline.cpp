/*
 * One single-shot timer carries whichever limit the reply's phase calls for, and the reply's
 * signals move it from one phase to the next. When it runs out, expired grants another window to a
 * body that brought enough bytes and aborts the reply otherwise.
 */
#include "ReplyDeadline.h"

#include <QNetworkReply>

// At 100 bytes a second and an idle limit of 30000 ms, a window must bring 3000 bytes. The floor
// of 1 makes a silent window fail even without a minimum speed.
TReplyDeadline::TReplyDeadline(QNetworkReply& reply, const TTransportSettings& transport)
    : QObject(&reply)
    , fReply(reply)
    , fFirstByte(transport.firstByteTimeout)
    , fIdle(transport.idleTimeout)
    , fMinimumPerWindow(qMax<qint64>(1, transport.minimumBytesPerSecond * fIdle.count() / 1000))
{
    fTimer.setSingleShot(true);
    connect(&fTimer, &QTimer::timeout, this, &TReplyDeadline::expired);
    connect(&reply, &QNetworkReply::requestSent, this, [this] {
        if (!fAnswering) {
            fTimer.start(fFirstByte);
        }
    });
    connect(&reply, &QNetworkReply::metaDataChanged, this, &TReplyDeadline::answerBegan);
    connect(&reply, &QNetworkReply::downloadProgress, this,
            [this](qint64 received, qint64) { fReceived = received; });
    // A redirect starts a new request: its answer has not begun yet.
    connect(&reply, &QNetworkReply::redirected, this, [this] {
        fAnswering = false;
        fReceived = 0;
        fTimer.start(fFirstByte);
    });
    connect(&reply, &QNetworkReply::finished, &fTimer, &QTimer::stop);
    fTimer.start(transport.connectTimeout);
}

void TReplyDeadline::answerBegan()
{
    if (!fAnswering) {
        fAnswering = true;
        fReceivedAtWindowStart = fReceived;
        fTimer.start(fIdle);
    }
}

void TReplyDeadline::expired()
{
    if (fAnswering && fReceived - fReceivedAtWindowStart >= fMinimumPerWindow) {
        fReceivedAtWindowStart = fReceived;
        fTimer.start(fIdle);
        return;
    }
    // Set before abort, which also emits finished: a handler of that signal can already ask
    // timedOut.
    fTimedOut = true;
    fReply.abort();
}
