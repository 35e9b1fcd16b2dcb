#pragma once

#include "DownloadOutcome.h"
#include "ReceitaRestResult.h"
#include "records/TransportSettings.h"

#include <QElapsedTimer>
#include <QList>
#include <QStringList>
#include <memory>
#include <vector>

class TDownloadThread;
class TFileManager;

// Brings the artefacts of a recipe that are missing or damaged into the repository, in three
// phases: the analysis of which need fetching, their transfer on a worker thread with the
// progress on the splash, and the collection of those that failed, in recipe order.
class TArtefactDownloader final {
public:
    // An artefact's address is `urlTemplate` with "{fullHost}" replaced by `fullHost`, a "/" and
    // its fileUri. Every transfer goes through `transport`. Where recipes are signed
    // (`sha256Required`), an artefact without its SHA-256 is never fetched.
    TArtefactDownloader(QString urlTemplate, QString fullHost, TTransportSettings transport,
                        bool sha256Required = false);
    ~TArtefactDownloader();
    TArtefactDownloader(const TArtefactDownloader&) = delete;
    TArtefactDownloader& operator=(const TArtefactDownloader&) = delete;

    // The artefacts that are still not present and intact afterwards, and whether the disk was
    // full.
    TDownloadOutcome download(const TReceitaRestResult& recipe, TFileManager& fileManager);

private:
    // What the analysis decided for one artefact of the recipe.
    struct Verdict {
        // A name that would leave the repository or the version folder, or that another
        // artefact's takes on Windows (TArtefactPlaces): never fetched.
        bool rejected = false;
        // Why the recipe's entry cannot vouch for the artefact (see artefactRecipeProblem): it
        // is rejected too.
        QString problem;
        // The task that fetches it; none when it is rejected or already in place.
        TDownloadThread* task = nullptr;
    };

    // The tasks to run, in recipe order.
    QList<TDownloadThread*> analyse(const TReceitaRestResult& recipe, TFileManager& fileManager);
    // Returns once every task has settled.
    void transfer(const QList<TDownloadThread*>& queue);
    TDownloadOutcome collectFailures(const TReceitaRestResult& recipe) const;

    void onTaskFinished(TDownloadThread* task);
    void updateProgress();

    QString fUrlTemplate;
    QString fFullHost;
    TTransportSettings fTransport;
    bool fSha256Required;
    std::vector<Verdict> fVerdicts;
    std::vector<std::unique_ptr<TDownloadThread>> fTasks;
    QList<TDownloadThread*> fRunning;
    qint32 fFilesDownloaded = 0;
    qint64 fBytesTotal = 0;
    QElapsedTimer fLastRefresh;
    qint64 fLastTransferred = 0;
};
