#pragma once

#include "SHA1.h"
#include "SHA256.h"

#include <QString>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

// SHA-1 of a byte stream, and its SHA-256 when asked for, computed on a thread of its own while
// the stream goes on, so that a download is hashed at little cost to its transfer. Bytes are
// gathered into blocks that every stream of the process uses again and again (fresh large blocks
// would cost a page fault per page); the thread starts with the first full block, so a small stream
// is hashed inline at Final.
class TBackgroundSHA1 final {
public:
    TBackgroundSHA1() = default;
    ~TBackgroundSHA1();
    TBackgroundSHA1(const TBackgroundSHA1&) = delete;
    TBackgroundSHA1& operator=(const TBackgroundSHA1&) = delete;

    // `withSha256`: the stream's SHA-256 is computed too (see sha256()).
    void Init(bool withSha256 = false);
    void Update(const char* data, qint64 size);
    // The digest as 40 upper-case hexadecimal digits.
    QString Final();
    // After Final: the SHA-256 as 64 lower-case hexadecimal digits, when it was asked for.
    const QString& sha256() const { return fSha256Digest; }

private:
    struct Block {
        std::unique_ptr<char[]> bytes;
        qint64 size = 0;
    };

    void handOver();
    void hashBlocks();
    void stopThread();
    void hash(const Block& block);

    TSHA1 fHash;
    TSHA256 fSha256;
    bool fWithSha256 = false;
    QString fSha256Digest;
    Block fCurrent;
    std::thread fThread;
    std::mutex fLock;
    std::condition_variable fChanged;
    std::deque<Block> fFull;
    bool fEnding = false;
};
