/*
 * Splits the stream into 1 MiB blocks that the caller fills and one worker thread hashes in
 * arrival order. Update() fills fCurrent, handOver() queues it when full, and hashBlocks() takes
 * it from there. fLock guards the queue and fEnding; the hash states have no lock, so the caller
 * touches them only after stopThread() has joined the worker. Init() must come before Update(), as
 * it supplies the first block.
 */
#include "BackgroundSHA1.h"

#include <algorithm>
#include <vector>

namespace {
constexpr qint64 blockSize = 1024 * 1024;
// Blocks waiting for the hashing thread; past this the stream waits, so memory stays bounded.
constexpr std::size_t maxWaitingBlocks = 4;

// The blocks no stream is using. Downloads follow one another, so the next one finds the
// blocks of the previous one here; a few streams at once still keep only a few blocks.
class BlockPool {
public:
    std::unique_ptr<char[]> take()
    {
        const std::lock_guard lock(fLock);
        if (fBlocks.empty()) {
            return std::make_unique_for_overwrite<char[]>(blockSize);
        }
        std::unique_ptr<char[]> block = std::move(fBlocks.back());
        fBlocks.pop_back();
        return block;
    }

    void give(std::unique_ptr<char[]> block)
    {
        const std::lock_guard lock(fLock);
        if (block && fBlocks.size() < maxKept) {
            fBlocks.push_back(std::move(block));
        }
    }

private:
    // A stream holds at most six blocks: four queued, one being filled and one being hashed. Two
    // streams' worth is kept, 2 * (4 + 2) = 12 blocks or 12 MiB; further ones are freed.
    static constexpr std::size_t maxKept = 2 * (maxWaitingBlocks + 2);
    std::mutex fLock;
    std::vector<std::unique_ptr<char[]>> fBlocks;
};

BlockPool& spareBlocks()
{
    static BlockPool pool;
    return pool;
}
} // namespace

TBackgroundSHA1::~TBackgroundSHA1()
{
    stopThread();
    spareBlocks().give(std::move(fCurrent.bytes));
}

void TBackgroundSHA1::Init(bool withSha256)
{
    // A worker left from an unfinished stream still uses the hash states, so it is joined before
    // they are reset.
    stopThread();
    fHash.Init();
    fWithSha256 = withSha256;
    fSha256Digest.clear();
    if (fWithSha256) {
        fSha256.Init();
    }
    if (!fCurrent.bytes) {
        fCurrent.bytes = spareBlocks().take();
    }
    fCurrent.size = 0;
    fEnding = false;
}

// With an empty current block, 2.5 MiB in one call hands over two blocks and leaves 0.5 MiB for
// Final().
void TBackgroundSHA1::Update(const char* data, qint64 size)
{
    while (size > 0) {
        const qint64 taken = std::min(blockSize - fCurrent.size, size);
        std::copy(data, data + taken, fCurrent.bytes.get() + fCurrent.size);
        fCurrent.size += taken;
        data += taken;
        size -= taken;
        if (fCurrent.size == blockSize) {
            handOver();
        }
    }
}

void TBackgroundSHA1::handOver()
{
    if (!fThread.joinable()) {
        fThread = std::thread([this] { hashBlocks(); });
    }
    {
        std::unique_lock lock(fLock);
        fChanged.wait(lock, [this] { return fFull.size() < maxWaitingBlocks; });
        fFull.push_back(std::move(fCurrent));
        fChanged.notify_all();
    }
    fCurrent = Block{spareBlocks().take(), 0};
}

void TBackgroundSHA1::hashBlocks()
{
    for (;;) {
        Block block;
        {
            std::unique_lock lock(fLock);
            fChanged.wait(lock, [this] { return !fFull.empty() || fEnding; });
            // Tested on the queue and not on fEnding, so blocks still waiting at the end are
            // hashed before the thread returns.
            if (fFull.empty()) {
                return;
            }
            block = std::move(fFull.front());
            fFull.pop_front();
            fChanged.notify_all();
        }
        // Hashed outside the lock, so the stream can queue more blocks meanwhile.
        hash(block);
        spareBlocks().give(std::move(block.bytes));
    }
}

void TBackgroundSHA1::stopThread()
{
    if (!fThread.joinable()) {
        return;
    }
    {
        const std::lock_guard lock(fLock);
        // Set under the lock; otherwise the worker could miss the wake-up between testing its
        // condition and going to sleep.
        fEnding = true;
    }
    fChanged.notify_all();
    fThread.join();
}

QString TBackgroundSHA1::Final()
{
    // Whatever the thread still holds is hashed before the last partial block.
    stopThread();
    hash(fCurrent);
    fCurrent.size = 0;
    if (fWithSha256) {
        fSha256Digest = fSha256.Final();
        fWithSha256 = false;
    }
    return fHash.Final();
}

void TBackgroundSHA1::hash(const Block& block)
{
    fHash.Update(block.bytes.get(), block.size);
    if (fWithSha256) {
        fSha256.Update(block.bytes.get(), block.size);
    }
}
