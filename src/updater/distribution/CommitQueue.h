#pragma once

#include "RepositoryCommit.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Puts batches of downloaded artefacts in place on a thread of its own, one after the other in
// the order they were handed over, so that the downloads go on while the disk catches up.
class TCommitQueue final {
public:
    TCommitQueue();
    // Returns once every batch handed over is done.
    ~TCommitQueue();
    TCommitQueue(const TCommitQueue&) = delete;
    TCommitQueue& operator=(const TCommitQueue&) = delete;

    // `then` runs on the queue's thread once the batch is done, with whether its files are in
    // place (see TRepositoryCommit::commit).
    void hand(TRepositoryCommit batch, std::function<void(bool inPlace)> then);

private:
    struct Batch {
        TRepositoryCommit files;
        std::function<void(bool)> then;
    };
    void commitBatches();

    std::mutex fLock;
    std::condition_variable fChanged;
    std::deque<Batch> fBatches;
    bool fEnding = false;
    std::thread fThread;
};
