#include "BackgroundSHA1.h"

namespace {
constexpr qsizetype blockSize = 1024 * 1024;
// Blocks waiting for the hashing thread; past this the stream waits, so memory stays bounded.
constexpr std::size_t maxWaitingBlocks = 4;
} // namespace

TBackgroundSHA1::~TBackgroundSHA1()
{
    stopThread();
}

void TBackgroundSHA1::Init()
{
    stopThread();
    fHash.Init();
    fCurrent.clear();
    fCurrent.reserve(blockSize);
    fFull.clear();
    fEnding = false;
}

void TBackgroundSHA1::Update(const char* data, qint64 size)
{
    while (size > 0) {
        const qint64 room = blockSize - fCurrent.size();
        const qint64 taken = std::min(room, size);
        fCurrent.append(data, static_cast<qsizetype>(taken));
        data += taken;
        size -= taken;
        if (fCurrent.size() == blockSize) {
            handOver();
        }
    }
}

void TBackgroundSHA1::handOver()
{
    if (!fThread.joinable()) {
        fThread = std::thread([this] { hashBlocks(); });
    }
    std::unique_lock lock(fLock);
    fChanged.wait(lock, [this] { return fFull.size() < maxWaitingBlocks; });
    fFull.push_back(std::move(fCurrent));
    fCurrent = QByteArray();
    fCurrent.reserve(blockSize);
    fChanged.notify_all();
}

void TBackgroundSHA1::hashBlocks()
{
    for (;;) {
        QByteArray block;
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
        fHash.Update(block);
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
    fHash.Update(fCurrent);
    fCurrent.clear();
    return fHash.Final();
}
