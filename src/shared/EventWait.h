#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <mutex>

class QEventLoop;

// A wait on the calling thread while its event loop goes on (windows repaint, timers fire,
// replies and process output arrive), until the wait is finished or its time limit passes.
// finish() may come from a signal, a lambda or another thread, and also before the wait begins:
// the wait then returns at once. Once finished, every later wait returns at once.
class TEventWait final : public QObject {
    Q_OBJECT

public:
    enum class Outcome { Finished, TimedOut };

    explicit TEventWait(QObject* parent = nullptr);
    ~TEventWait() override;
    Q_DISABLE_COPY_MOVE(TEventWait)

    // Safe from any thread, as long as the object outlives the call.
    void finish();

    // Runs the event loop of this object's thread, which must be the calling one, until
    // finish() or the deadline (a time limit from now converts to one).
    Outcome wait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

private:
    bool isFinished() const;
    void quitLoop();

    // Held while finish() runs, so that a wait that saw the finish cannot end (and its object
    // go) while finish() still works on it.
    mutable std::mutex fLock;
    bool fFinished = false;
    QEventLoop* fLoop = nullptr;
};
