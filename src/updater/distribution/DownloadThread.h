#pragma once

#include "FileManager.h"
#include "RecipeRecords.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>

class QUrl;
class THttpSession;
struct THttpResult;

enum class TDownloadState { dsNone, dsRunning, dsComplete, dsError };

// The download of one artefact into the repository. Created and reported on the main thread;
// Execute runs on the download worker's thread. The artefact is borrowed from the recipe.
class TDownloadThread final : public QObject {
    Q_OBJECT

public:
    // Creates the artefact's repository folder at once. The task works on its own copy of the
    // run's repository object.
    TDownloadThread(const TSQLArtefato& aArtefato, QString aUrlDownload, QString aFullHost,
                    const TFileManager& fileManager);

    TDownloadState Status() const { return fStatus.load(); }
    const TSQLArtefato& Artefato() const { return fArtefato; }
    // The bytes of the artefact so far, those a cut transfer left and this one continues
    // included.
    qint64 totalBaixado() const { return ftotalBaixado.load(std::memory_order_relaxed); }
    qint64 continuedFrom() const { return fContinuedFrom.load(std::memory_order_relaxed); }
    // The try under way, from 1; more than 1 once a passing failure made the task try again.
    int attempt() const { return fAttempt.load(std::memory_order_relaxed); }
    // Whether Execute is running.
    bool underWay() const { return fUnderWay.load(std::memory_order_relaxed); }

    // The download, on the calling (worker) thread, into a checked temporary file beside the
    // artefact's place (see verified()); putting it in place is the caller's, who then settles
    // the task.
    void Execute(THttpSession& session);
    // After Execute: whether the whole artefact with its digest waits in temporaryFile().
    bool verified() const { return fVerified; }
    // Whether the last try failed because the disk that holds the repository is full.
    bool diskFull() const { return fDiskFull.load(); }
    const QString& temporaryFile() const { return fTemporaryFile; }
    const QString& target() const { return fTarget; }
    const QString& digest() const { return fDigest; }
    // Why the download failed, when it was for more than a bad transfer (more bytes than the
    // recipe's size, the artefact's time limit); empty otherwise. Read after the task settled.
    const QString& failureReason() const { return fFailureReason; }
    // Whether the last try brought the artefact with its SHA-1 but not its SHA-256.
    bool sha256Refused() const { return fSha256Refused; }
    // Ends the task with status dsComplete when `fetched`, else dsError, and reports `finished`.
    void settle(bool fetched);

signals:
    void finished(TDownloadThread* task);

private:
    // One try, ended at `deadline`: true when the artefact arrived whole with its digest.
    bool transfer(THttpSession& session, const QUrl& url,
                  std::chrono::steady_clock::time_point deadline, THttpResult& result);

    std::atomic<qint64> ftotalBaixado{0};
    std::atomic<qint64> fContinuedFrom{0};
    std::atomic<int> fAttempt{0};
    std::atomic_bool fUnderWay{false};
    bool fVerified = false;
    bool fSha256Refused = false;
    std::atomic_bool fDiskFull{false};
    QString fTemporaryFile;
    QString fTarget;
    QString fDigest;
    QString fFailureReason;
    std::atomic<TDownloadState> fStatus{TDownloadState::dsNone};
    QString fFullHost;
    QString fUrlDownload;
    TFileManager fFileManager;
    const TSQLArtefato& fArtefato;
};
