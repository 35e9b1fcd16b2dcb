#pragma once

#include "FileManager.h"
#include "RecipeRecords.h"

#include <QObject>
#include <QString>
#include <atomic>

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
    qint64 totalBaixado() const { return ftotalBaixado.load(std::memory_order_relaxed); }
    // The try under way, from 1; more than 1 once a passing failure made the task try again.
    int attempt() const { return fAttempt.load(std::memory_order_relaxed); }

    // The download, on the calling (worker) thread. It always ends with `finished`, with status
    // dsComplete or dsError.
    void Execute(THttpSession& session);

signals:
    void finished(TDownloadThread* task);

private:
    // One try: true when the artefact arrived whole with its digest.
    bool transfer(THttpSession& session, const QUrl& url, const QString& target,
                  THttpResult& result);

    std::atomic<qint64> ftotalBaixado{0};
    std::atomic<int> fAttempt{0};
    std::atomic<TDownloadState> fStatus{TDownloadState::dsNone};
    QString fFullHost;
    QString fUrlDownload;
    TFileManager fFileManager;
    const TSQLArtefato& fArtefato;
};
