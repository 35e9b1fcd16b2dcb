#include "ArtefactDownloader.h"

#include "ArtefactPlaces.h"
#include "ArtefactRecipeCheck.h"
#include "CommitQueue.h"
#include "DownloadThread.h"
#include "FileManager.h"
#include "HttpSession.h"
#include "ProgressFigures.h"
#include "RepositoryCommit.h"
#include "records/SplashWindow.h"
#include "shared/EventWait.h"

#include <QThread>
#include <QTimer>

namespace {

constexpr std::chrono::milliseconds refreshInterval{50};

// Runs the queued tasks one after the other on the thread that made it, with one connection to
// the update server kept for all of them. The artefacts they fetch are put in place in batches
// (see TRepositoryCommit) by the commit queue while the next ones download, and the tasks of a
// batch are settled, in order, once it is.
class DownloadWorker final {
public:
    explicit DownloadWorker(const TTransportSettings& transport)
        : fSession(transport)
    {}

    void run(const QList<TDownloadThread*>& tasks, TCommitQueue& commits)
    {
        TRepositoryCommit batch;
        QList<TDownloadThread*> waiting;
        QElapsedTimer held;
        const auto handOver = [&] {
            commits.hand(std::move(batch), [settled = waiting](bool inPlace) {
                for (TDownloadThread* task : settled) {
                    task->settle(task->verified() && inPlace);
                }
            });
            batch = TRepositoryCommit();
            waiting.clear();
        };
        for (TDownloadThread* task : tasks) {
            // Files fetched must not wait in the batch through a long transfer: a run cut
            // during it would lose them and fetch them again.
            if (!waiting.isEmpty() && task->Artefato().filesize >= longTransferBytes) {
                handOver();
            }
            task->Execute(fSession);
            if (task->verified()) {
                batch.add(task->temporaryFile(), task->target(), task->digest(),
                          task->totalBaixado());
            }
            if (waiting.isEmpty()) {
                held.start();
            }
            waiting.append(task);
            if (batch.bytes() >= batchBytes || held.elapsed() >= batchMilliseconds) {
                handOver();
            }
        }
        handOver();
    }

private:
    // A batch is handed over once it holds this many bytes or has waited this long: large
    // enough that the disk joins the flushes of its files, small enough that the disk works
    // while the downloads go on and the count of fetched artefacts keeps moving.
    static constexpr qint64 batchBytes = 64 * 1024 * 1024;
    static constexpr qint64 batchMilliseconds = 100;
    // A transfer that takes some time even over a fast line.
    static constexpr qint64 longTransferBytes = 1024 * 1024;

    THttpSession fSession;
};

} // namespace

TArtefactDownloader::TArtefactDownloader(QString urlTemplate, QString fullHost,
                                         TTransportSettings transport, bool sha256Required)
    : fUrlTemplate(std::move(urlTemplate))
    , fFullHost(std::move(fullHost))
    , fTransport(std::move(transport))
    , fSha256Required(sha256Required)
{}

TArtefactDownloader::~TArtefactDownloader() = default;

TDownloadOutcome TArtefactDownloader::download(const TReceitaRestResult& recipe,
                                               TFileManager& fileManager)
{
    fVerdicts.clear();
    fTasks.clear();
    fRunning.clear();
    fFilesDownloaded = 0;
    fBytesTotal = 0;
    fLastTransferred = 0;
    fLastRefresh.start();

    const QList<TDownloadThread*> queue = analyse(recipe, fileManager);
    if (!queue.isEmpty()) {
        transfer(queue);
    }
    TDownloadOutcome outcome = collectFailures(recipe);
    // The tasks borrow the recipe's artefacts.
    fTasks.clear();
    return outcome;
}

QList<TDownloadThread*> TArtefactDownloader::analyse(const TReceitaRestResult& recipe,
                                                     TFileManager& fileManager)
{
    TfSplashWindow::ShowSplash(QStringLiteral("Analizando Artefactos..."), true, 0, 0);
    const qsizetype count = recipe.artefatos.size();
    fVerdicts.assign(static_cast<std::size_t>(count), Verdict{});
    const std::vector<bool> placeable = placeableArtefacts(recipe.artefatos);
    QList<TDownloadThread*> queue;
    for (qsizetype i = 0; i < count; ++i) {
        const TSQLArtefato& artefato = recipe.artefatos[i];
        Verdict& verdict = fVerdicts[static_cast<std::size_t>(i)];
        verdict.problem = artefactRecipeProblem(artefato, fSha256Required);
        if (!verdict.problem.isEmpty() || !placeable[static_cast<std::size_t>(i)]) {
            verdict.rejected = true;
        } else if (!fileManager.isInRepository(artefato)) {
            fTasks.push_back(
                std::make_unique<TDownloadThread>(artefato, fUrlTemplate, fFullHost, fileManager));
            verdict.task = fTasks.back().get();
            queue.append(verdict.task);
            fBytesTotal += artefato.filesize;
        }
        TfSplashWindow::ShowSplash(
            QStringLiteral("Analizando %1 de %2 Artefatos").arg(i + 1).arg(count), false,
            static_cast<int>(fTasks.size()), static_cast<int>(count));
    }
    return queue;
}

void TArtefactDownloader::transfer(const QList<TDownloadThread*>& queue)
{
    // One task at a time on the worker, each started as soon as the previous one ended; their
    // end reports run here, on this thread, in the order the tasks ended.
    TfSplashWindow::ShowSplash(QStringLiteral("Bajando Artefactos..."), true, 0, 0);
    // Made here, where its failure (libcurl cannot be loaded) ends the download as an error
    // the caller reports; on the worker's thread it would end the program.
    DownloadWorker downloads(fTransport);

    TEventWait settled;
    for (TDownloadThread* task : queue) {
        QObject::connect(task, &TDownloadThread::finished, &settled,
                         [this, &settled](TDownloadThread* ended) {
                             onTaskFinished(ended);
                             if (fRunning.isEmpty()) {
                                 settled.finish();
                             }
                         });
    }
    fRunning = queue;
    QTimer refresh;
    refresh.setInterval(refreshInterval);
    QObject::connect(&refresh, &QTimer::timeout, &settled, [this] { updateProgress(); });
    refresh.start();
    // The commit queue is ended here, after the worker: joining its thread on this one orders
    // everything it did to the tasks before their end below.
    TCommitQueue commits;
    const std::unique_ptr<QThread> worker(
        QThread::create([&downloads, queue, &commits] { downloads.run(queue, commits); }));
    worker->start();
    settled.wait();
    updateProgress();
    worker->wait();
}

TDownloadOutcome TArtefactDownloader::collectFailures(const TReceitaRestResult& recipe) const
{
    TDownloadOutcome outcome;
    for (qsizetype i = 0; i < recipe.artefatos.size(); ++i) {
        const Verdict& verdict = fVerdicts[static_cast<std::size_t>(i)];
        const bool failed =
            verdict.task != nullptr && verdict.task->Status() == TDownloadState::dsError;
        if (verdict.rejected || failed) {
            const QString reason = failed ? verdict.task->failureReason() : verdict.problem;
            // The line names the digest that refused the bytes.
            const bool sha256 = failed && verdict.task->sha256Refused();
            outcome.failures.append(
                QStringLiteral("  ") + recipe.artefatos[i].nome +
                (sha256 ? QStringLiteral(" *SHA256 ERROR!") : QStringLiteral(" *SHA1 ERROR!")) +
                (reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + u')'));
        }
        outcome.diskFull = outcome.diskFull || (failed && verdict.task->diskFull());
    }
    return outcome;
}

void TArtefactDownloader::onTaskFinished(TDownloadThread* task)
{
    const TDownloadState status = task->Status();
    if (status == TDownloadState::dsComplete || status == TDownloadState::dsError) {
        fRunning.removeOne(task);
        ++fFilesDownloaded;
    }
}

void TArtefactDownloader::updateProgress()
{
    qint64 fetched = 0;
    // Bytes a cut transfer left count as fetched, but not towards the speed.
    qint64 transferred = 0;
    for (const auto& task : fTasks) {
        fetched += task->totalBaixado();
        transferred += task->totalBaixado() - task->continuedFrom();
    }
    const qint64 percentage = fBytesTotal > 0
                                  ? progressRounded(static_cast<double>(fetched) /
                                                    (static_cast<double>(fBytesTotal) / 100.0))
                                  : 0;
    const qint64 elapsed = fLastRefresh.elapsed();
    const qint64 speed =
        elapsed > 0
            ? qMax<qint64>(
                  0, progressRounded(static_cast<double>(transferred - fLastTransferred) / elapsed))
            : 0;
    QString line = QStringLiteral("%1/%2 art. %3% [%4 de %5 MB] %6 Kbps")
                       .arg(fFilesDownloaded)
                       .arg(fTasks.size())
                       .arg(percentage)
                       .arg(megabytes(fetched))
                       .arg(megabytes(fBytesTotal))
                       .arg(speed);
    // Say when the task under way is trying again.
    for (const TDownloadThread* task : std::as_const(fRunning)) {
        if (task->underWay() && task->attempt() > 1) {
            line += QStringLiteral(" - reintentando %1 (%2 de %3)")
                        .arg(task->Artefato().nome)
                        .arg(task->attempt() - 1)
                        .arg(fTransport.transferAttempts - 1);
        }
    }
    TfSplashWindow::ShowSplash(line, false, barValue(fetched), barValue(fBytesTotal));
    fLastTransferred = transferred;
    fLastRefresh.restart();
}
