#include "CommitQueue.h"

TCommitQueue::TCommitQueue()
    : fThread([this] { commitBatches(); })
{}

TCommitQueue::~TCommitQueue()
{
    {
        const std::lock_guard lock(fLock);
        fEnding = true;
    }
    fChanged.notify_all();
    fThread.join();
}

void TCommitQueue::hand(TRepositoryCommit batch, std::function<void(bool inPlace)> then)
{
    // Told under the lock: once the queue is ended, no hand-over is still touching it.
    const std::lock_guard lock(fLock);
    fBatches.push_back({std::move(batch), std::move(then)});
    fChanged.notify_all();
}

void TCommitQueue::commitBatches()
{
    std::unique_lock lock(fLock);
    for (;;) {
        fChanged.wait(lock, [this] { return fEnding || !fBatches.empty(); });
        if (fBatches.empty()) {
            return;
        }
        Batch batch = std::move(fBatches.front());
        fBatches.pop_front();
        lock.unlock();
        batch.then(batch.files.commit());
        lock.lock();
    }
}
