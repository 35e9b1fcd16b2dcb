#pragma once

#include "FileManager.h"
#include "RecipeRecords.h"

#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <atomic>

class QNetworkAccessManager;

enum class TDownloadState { dsNone, dsRunning, dsValidated, dsComplete, dsError };

// The download of one artefact into the repository. Created and reported on the main thread;
// Execute runs on the download worker's thread. The artefact is borrowed from the recipe.
class TDownloadThread final : public QObject {
    Q_OBJECT

public:
    // Creates the artefact's repository folder at once. `prototype` carries what every request
    // of the run shares (agent, TLS settings).
    TDownloadThread(const TSQLArtefato& aArtefato, QString aUrlDownload, QString aFullHost,
                    const QNetworkRequest& prototype);

    TDownloadState Status() const { return fStatus.load(); }
    const TSQLArtefato& Artefato() const { return fArtefato; }
    qint64 totalBaixado() const { return ftotalBaixado.load(std::memory_order_relaxed); }

    // The presence test: the repository file with a companion holding the artefact's digest.
    bool fileExists();

    // Starts the transfer on the calling thread's event loop; `finished` follows when the task
    // has ended, always, with status dsComplete or dsError.
    void Execute(QNetworkAccessManager& network);

signals:
    void finished(TDownloadThread* task);

private:
    void end(TDownloadState status);

    std::atomic<qint64> ftotalBaixado{0};
    std::atomic<TDownloadState> fStatus{TDownloadState::dsNone};
    QString fFullHost;
    QString fUrlDownload;
    QNetworkRequest fRequest;
    TFileManager fFileManager;
    const TSQLArtefato& fArtefato;
};
