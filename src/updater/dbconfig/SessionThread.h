#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A thread of its own that runs the work handed to it one piece at a time, in the order it came.
// A thread of the standard library with its own queue, not a Qt event loop: it serves also while
// the application object is being taken down, when Qt delivers no event to other threads.
class TSessionThread final {
public:
    TSessionThread();
    // Runs the work handed over before it, then ends the thread.
    ~TSessionThread();
    TSessionThread(const TSessionThread&) = delete;
    TSessionThread& operator=(const TSessionThread&) = delete;

    // Runs `work` there and waits for it; an exception it raises is raised here. Called on the
    // thread itself, it runs at once.
    void run(const std::function<void()>& work);
    // Hands `work` over and returns at once.
    void post(std::function<void()> work);

private:
    void serve();

    std::mutex fLock;
    std::condition_variable fChanged;
    std::deque<std::function<void()>> fWork;
    bool fEnding = false;
    std::thread fThread;
};
