#pragma once

#include "BackgroundSHA1.h"

#include <QFile>
#include <QString>
#include <atomic>

// Receives the bytes of one download. They go to a temporary file beside the target and
// through SHA-1 as they arrive; the temporary file replaces the target only when the transfer
// ended and, when a digest is expected, its digest matches. Otherwise it is removed and the
// target stays as it was.
class TArtefactSink final {
public:
    TArtefactSink() = default;
    ~TArtefactSink();
    TArtefactSink(const TArtefactSink&) = delete;
    TArtefactSink& operator=(const TArtefactSink&) = delete;

    // `expectedSha1` empty: any complete transfer is accepted. False when the temporary file
    // cannot be made.
    bool open(const QString& target, const QString& expectedSha1);
    // False once a write failed; the transfer is then not accepted.
    bool write(const char* data, qint64 size);
    // Ends the download; true when the target now holds the new bytes.
    bool finish(bool transferEnded);
    // Ends the download without putting it in place: true when the temporary file holds the
    // whole download with the expected digest, and it is then left for the caller to put in
    // place (see TRepositoryCommit). Otherwise it is removed.
    bool verify(bool transferEnded);
    QString temporaryFile() const { return fTemporary.fileName(); }

    qint64 received() const { return fReceived.load(std::memory_order_relaxed); }
    // The digest of the received bytes, once finished.
    const QString& digest() const { return fDigest; }

private:
    QFile fTemporary;
    QString fTarget;
    QString fExpectedSha1;
    QString fDigest;
    TBackgroundSHA1 fHash;
    bool fWriteFailed = false;
    static constexpr qint64 writeBehindStep = 8 * 1024 * 1024;
    qint64 fWriteBehind = 0;
    std::atomic<qint64> fReceived{0};
};
