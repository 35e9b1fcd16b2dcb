#include "SessionThread.h"

#include <exception>
#include <future>

TSessionThread::TSessionThread()
    : fThread([this] { serve(); })
{}

TSessionThread::~TSessionThread()
{
    {
        const std::lock_guard guard(fLock);
        fEnding = true;
    }
    fChanged.notify_one();
    fThread.join();
}

void TSessionThread::run(const std::function<void()>& work)
{
    if (std::this_thread::get_id() == fThread.get_id()) {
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
                return;
            }
            work = std::move(fWork.front());
            fWork.pop_front();
        }
        work();
    }
}
