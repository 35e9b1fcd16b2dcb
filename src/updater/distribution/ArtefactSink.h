#pragma once

#include "BackgroundSHA1.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <atomic>

// Receives the bytes of one download. They go to a temporary file beside the target, made new
// (the folder may be shared with other users, who could plant links under its name), and
// through SHA-1 (and SHA-256 when one is expected) as they arrive; the temporary file replaces
// the target only when the transfer ended and the expected digests match. Otherwise it is removed
// and the target stays as it was, except the part of a cut transfer that can be continued (see
// openToContinue).
class TArtefactSink final {
public:
    TArtefactSink() = default;
    ~TArtefactSink();
    TArtefactSink(const TArtefactSink&) = delete;
    TArtefactSink& operator=(const TArtefactSink&) = delete;

    // Starts afresh. `expectedSha1` empty: any complete transfer is accepted; `expectedSha256`
    // empty: only the SHA-1 is checked. False when the temporary file cannot be made.
    bool open(const QString& target, const QString& expectedSha1,
              const QString& expectedSha256 = QString());
    // Takes up the temporary file a cut transfer of the same artefact left (kept as
    // "<target>.download"), when there is one shorter than `expectedSize` (unknown when not
    // positive) with the validator the server gave it, and it is a plain file (no link); its
    // bytes are hashed first, so the digest covers the whole file. Otherwise as open.
    bool openToContinue(const QString& target, const QString& expectedSha1,
                        const QString& expectedSha256, qint64 expectedSize);
    // The bytes already in the temporary file, and their validator; 0 when starting afresh.
    qint64 continuesFrom() const { return fContinuesFrom; }
    const QByteArray& validator() const { return fValidator; }
    // The answer's body begins: `offset` is where its first byte belongs in the file, 0 for the
    // whole file (what was kept is dropped) or continuesFrom() for the rest; `validator` is
    // kept beside the temporary file once the download is large enough to be worth continuing
    // in a later run. False for any other offset.
    bool begin(qint64 offset, const QByteArray& validator);
    // The file may hold at most `bytes` (none when negative, as after open): a write past it is
    // refused and the download is not accepted, nor is any of it kept to be continued.
    void limitSize(qint64 bytes) { fSizeLimit = bytes; }
    // Whether more bytes arrived than the limit allows.
    bool oversize() const { return fOversize; }
    // False once a write failed or passed the size limit; the transfer is then not accepted.
    bool write(const char* data, qint64 size);
    // Whether a write failed because the disk that holds the file is full.
    bool diskFull() const { return fDiskFull; }
    // Ends the download; true when the target now holds the new bytes.
    bool finish(bool transferEnded);
    // Ends the download without putting it in place: true when the temporary file holds the
    // whole download with the expected digest, and it is then left for the caller to put in
    // place (see TRepositoryCommit). Otherwise the temporary file is removed, unless the
    // transfer was cut and can be continued.
    bool verify(bool transferEnded);
    // Removes the temporary file and its validator, so that the next try starts afresh.
    void discard();
    QString temporaryFile() const { return fTemporaryPath; }

    // The bytes of the file so far, those continued from included.
    qint64 received() const { return fReceived.load(std::memory_order_relaxed); }
    // The digest of the received bytes, once finished.
    const QString& digest() const { return fDigest; }
    // After verify: whether the whole artefact arrived with the recipe's SHA-1 but another
    // SHA-256 than the recipe's.
    bool sha256Mismatch() const { return fSha256Mismatch; }

private:
    void start(const QString& target, const QString& expectedSha1, const QString& expectedSha256);
    bool takeUpKeptBytes(qint64 expectedSize);
    bool restart();
    // Writes the validator beside the temporary file, once; small downloads never need it.
    void keepValidator();
    // Where the bytes of a cut transfer are kept for a later run, and their validator.
    QString keptFile() const;
    QString validatorFile() const;
    // Notes why the temporary file took no more bytes, `unwritten` of them still to go.
    void noteWriteFailure(qint64 unwritten);

    QFile fTemporary;
    QString fTemporaryPath;
    QString fTarget;
    QString fExpectedSha1;
    QString fExpectedSha256;
    QString fDigest;
    QByteArray fValidator;
    bool fValidatorOnDisk = false;
    TBackgroundSHA1 fHash;
    bool fWriteFailed = false;
    bool fDiskFull = false;
    qint64 fSizeLimit = -1;
    bool fOversize = false;
    bool fSha256Mismatch = false;
    qint64 fContinuesFrom = 0;
    static constexpr qint64 writeBehindStep = 8 * 1024 * 1024;
    qint64 fWriteBehind = 0;
    std::atomic<qint64> fReceived{0};
};
