#include "SessionThread.h"

#include <exception>
#include <future>

TSessionThread::TSessionThread()
    : fThread(QThread::create([this] { serve(); }))
{
    fThread->setObjectName(QStringLiteral("oracle-session"));
    fThread->start();
}

TSessionThread::~TSessionThread()
{
    {
        const std::lock_guard guard(fLock);
        fEnding = true;
    }
    fChanged.notify_one();
    fServedSeen.wait();
    fThread->wait();
}

void TSessionThread::run(const std::function<void()>& work)
{
    if (QThread::currentThread() == fThread.get()) {
        work();
        return;
    }
    std::promise<void> done;
    std::future<void> outcome = done.get_future();
    post([&] {
        try {
            work();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    outcome.get();
}

void TSessionThread::post(std::function<void()> work)
{
    {
        const std::lock_guard guard(fLock);
        fWork.push_back(std::move(work));
    }
    fChanged.notify_one();
}

void TSessionThread::serve()
{
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock guard(fLock);
            fChanged.wait(guard, [this] { return fEnding || !fWork.empty(); });
            if (fWork.empty()) {
                guard.unlock();
                fServed.set_value();
                return;
            }
            work = std::move(fWork.front());
            fWork.pop_front();
        }
        work();
    }
}
