#include "BackgroundSHA1.h"

#include <algorithm>

namespace {
constexpr qint64 blockSize = 1024 * 1024;
// Blocks waiting for the hashing thread; past this the stream waits, so memory stays bounded.
constexpr std::size_t maxWaitingBlocks = 4;
} // namespace

TBackgroundSHA1::~TBackgroundSHA1()
{
    stopThread();
}

TBackgroundSHA1::Block TBackgroundSHA1::takeSpare()
{
    const std::lock_guard lock(fLock);
    if (fSpare.empty()) {
        return Block{std::make_unique<char[]>(blockSize), 0};
    }
    Block block = std::move(fSpare.back());
    fSpare.pop_back();
    block.size = 0;
    return block;
}

void TBackgroundSHA1::Init()
{
    stopThread();
    fHash.Init();
    if (!fCurrent.bytes) {
        fCurrent = takeSpare();
    }
    fCurrent.size = 0;
    fEnding = false;
}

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
    fCurrent = takeSpare();
}

void TBackgroundSHA1::hashBlocks()
{
    for (;;) {
        Block block;
        {
            std::unique_lock lock(fLock);
            fChanged.wait(lock, [this] { return !fFull.empty() || fEnding; });
            if (fFull.empty()) {
                return;
            }
            block = std::move(fFull.front());
            fFull.pop_front();
            fChanged.notify_all();
        }
        fHash.Update(block.bytes.get(), block.size);
        const std::lock_guard lock(fLock);
        fSpare.push_back(std::move(block));
    }
}

void TBackgroundSHA1::stopThread()
{
    if (!fThread.joinable()) {
        return;
    }
    {
        const std::lock_guard lock(fLock);
        fEnding = true;
    }
    fChanged.notify_all();
    fThread.join();
}

QString TBackgroundSHA1::Final()
{
    // Whatever the thread still holds is hashed before the last partial block.
    stopThread();
    fHash.Update(fCurrent.bytes.get(), fCurrent.size);
    fCurrent.size = 0;
    return fHash.Final();
}
