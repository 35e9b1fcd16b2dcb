#include "EventWait.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <chrono>

TEventWait::TEventWait(QObject* parent)
    : QObject(parent)
{}

TEventWait::~TEventWait() = default;

void TEventWait::finish()
{
    const std::lock_guard guard(fLock);
    if (fFinished) {
        return;
    }
    fFinished = true;
    // A quit() that reached the loop before exec() would be forgotten; an event posted to this
    // object's thread is delivered by whichever loop runs there next.
    QMetaObject::invokeMethod(this, &TEventWait::quitLoop, Qt::QueuedConnection);
}

bool TEventWait::isFinished() const
{
    const std::lock_guard guard(fLock);
    return fFinished;
}

TEventWait::Outcome TEventWait::wait(QDeadlineTimer deadline)
{
    Q_ASSERT(thread() == QThread::currentThread());
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    // A coarse timer may fire a little early.
    limit.setTimerType(Qt::PreciseTimer);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    fLoop = &loop;
    while (!isFinished() && !deadline.hasExpired()) {
        if (!deadline.isForever()) {
            limit.start(
                std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration()));
        }
        loop.exec();
    }
    fLoop = nullptr;
    return isFinished() ? Outcome::Finished : Outcome::TimedOut;
}

void TEventWait::quitLoop()
{
    if (fLoop != nullptr) {
        fLoop->quit();
    }
}
