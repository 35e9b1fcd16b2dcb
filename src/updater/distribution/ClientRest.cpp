#include "ClientRest.h"

#include "ArtefactTransfer.h"
#include "CommitQueue.h"
#include "DownloadThread.h"
#include "FileManager.h"
#include "HttpSession.h"
#include "RecipeJson.h"
#include "RepositoryCommit.h"
#include "StrUriParams.h"
#include "platform/PingCommand.h"
#include "records/SplashWindow.h"
#include "records/VoltariConnectionFactory.h"
#include "shared/EventWait.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <climits>
#include <cmath>
#include <stdexcept>

namespace {

const QString downloadTemplate = QStringLiteral("{fullHost}file/download");
const QString recipeTemplate =
    QStringLiteral("{fullHost}voltariinterno/receita/{produtoId}/{version}");
constexpr std::chrono::milliseconds refreshInterval{50};

// Rounds halves to even, as every figure of the progress line does.
qint64 rounded(double value)
{
    return static_cast<qint64>(std::nearbyint(value));
}

qint64 megabytes(qint64 bytes)
{
    return rounded(static_cast<double>(bytes) / 1024.0 / 1024.0);
}

int barValue(qint64 value)
{
    return static_cast<int>(qMin<qint64>(value, INT_MAX));
}

// Runs the queued tasks one after the other on its own thread, with one connection to the
// update server kept for all of them. The artefacts they fetch are put in place in batches (see
// TRepositoryCommit) while the next ones download, and the tasks of a batch are settled, in
// order, once it is.
class DownloadWorker final : public QObject {
public:
    explicit DownloadWorker(const TTransportSettings& transport)
        : fSession(transport)
    {}

    void run(const QList<TDownloadThread*>& tasks)
    {
        TCommitQueue commits;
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

    THttpSession fSession;
};

} // namespace

TClientRest::TClientRest(const QString& aFullHost, QStringList* aLog, TTransportSettings transport)
    : fFullHost(aFullHost)
    , fHost(TVoltariConnectionFactory::getIpFromUrl(aFullHost))
    , fLog(aLog)
    , fTransport(std::move(transport))
    , fRequests(fTransport)
{
    const QString port = TVoltariConnectionFactory::getPortFromUrl(aFullHost);
    bool ok = false;
    fPort = port.toInt(&ok);
    if (!ok) {
        throw std::invalid_argument("'" + port.toStdString() + "' is not a valid integer value");
    }
    for (const std::string& part : platform::pingCommand(std::string())) {
        fPingCommand.append(QString::fromStdString(part));
    }
    fPingCommand.removeLast();
}

TClientRest::~TClientRest() = default;

void TClientRest::setPingCommand(const QStringList& commandBeforeHost)
{
    fPingCommand = commandBeforeHost;
}

void TClientRest::addLog(const QString& text)
{
    if (fLog != nullptr) {
        fLog->append(QStringLiteral("[%1] %2").arg(
            QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat), text));
        emit logChanged();
    }
}

TReceitaRestResult TClientRest::getReceita(const QString& aProductId, const QString& aVersion)
{
    TReceitaRestResult result;
    const QString url = TStrUriParams::builder(recipeTemplate)
                            .paramValue(QStringLiteral("{fullHost}"), fFullHost)
                            .paramValue(QStringLiteral("{produtoId}"), aProductId)
                            .paramValue(QStringLiteral("{version}"), aVersion)
                            .toString();
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QByteArray body = fRequests.get(request);
    if (body.isEmpty()) {
        result.MensagemErroServidor =
            QStringLiteral("No es possible conectar al servicio: %1").arg(url);
        return result;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        result.MensagemErroServidor = QString::fromLocal8Bit(body);
        return result;
    }
    readRecipeJson(document.object(), result);
    return result;
}

bool TClientRest::isOnLineConnection()
{
    QProcess ping;
    ping.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList arguments = fPingCommand.mid(1) << fHost;
    addLog(fPingCommand.value(0) + u' ' + arguments.join(u' '));
    fisPingOK = false;
    TEventWait ended;
    QObject::connect(&ping, &QProcess::readyRead, &ended, [&] {
        while (ping.canReadLine()) {
            const QString line = QString::fromLocal8Bit(ping.readLine()).trimmed();
            if (!line.isEmpty()) {
                addLog(line);
            }
        }
    });
    QObject::connect(&ping, &QProcess::finished, &ended,
                     [&](int exitCode, QProcess::ExitStatus status) {
                         fisPingOK = status == QProcess::NormalExit && exitCode == 0;
                         ended.finish();
                     });
    QObject::connect(&ping, &QProcess::errorOccurred, &ended, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            addLog(ping.errorString());
            ended.finish();
        }
    });
    ping.start(fPingCommand.value(0), arguments);
    ended.wait();
    if (const QString rest = QString::fromLocal8Bit(ping.readAll()).trimmed(); !rest.isEmpty()) {
        addLog(rest);
    }
    return fisPingOK;
}

QString TClientRest::downloadUrl(const QString& aFileUri) const
{
    return TStrUriParams::builder(downloadTemplate)
               .paramValue(QStringLiteral("{fullHost}"), fFullHost)
               .toString() +
           u'/' + aFileUri;
}

QByteArray TClientRest::downloadfile(const QString& aFileUri)
{
    QNetworkRequest request(QUrl(TStrUriParams::builder(downloadTemplate)
                                     .paramValue(QStringLiteral("{fullHost}"), fFullHost)
                                     .toString()));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    return fRequests.post(request, QJsonDocument(QJsonObject{{QStringLiteral("fileUri"), aFileUri}})
                                       .toJson(QJsonDocument::Compact));
}

QByteArray TClientRest::downloadfileHttp(const QString& aFileUri)
{
    return fRequests.get(QNetworkRequest(QUrl(downloadUrl(aFileUri))));
}

QStringList TClientRest::downloadFileThread(const TReceitaRestResult& aReceita,
                                            TFileManager& afileManager)
{
    downloadThreadList.clear();
    runninList.clear();
    fFilesToDownload = 0;
    fFileDownloaded = 0;
    fBytesTotal = 0;
    fBytesJaBaixados = 0;
    fLastTransferred = 0;
    fLastRefresh.start();

    // Analysis: which artefacts need fetching. A fileUri that would leave the repository, or a
    // name that would leave the version folder, is never fetched and counts as failed.
    TfSplashWindow::ShowSplash(QStringLiteral("Analizando Artefactos..."), true, 0, 0);
    const qsizetype count = aReceita.artefatos.size();
    std::vector<TDownloadThread*> taskOf(static_cast<std::size_t>(count), nullptr);
    std::vector<bool> rejected(static_cast<std::size_t>(count), false);
    QList<TDownloadThread*> queue;
    for (qsizetype i = 0; i < count; ++i) {
        const TSQLArtefato& artefato = aReceita.artefatos[i];
        if (!TFileManager::isSafeRelativePath(artefato.fileUri) ||
            !TFileManager::isSafeRelativePath(
                TFileManager::versionFileName(artefato.nome, artefato.extensao))) {
            rejected[static_cast<std::size_t>(i)] = true;
        } else if (!afileManager.isValidCheckSumSHA1(artefato.fileUri, artefato.sha1)) {
            downloadThreadList.push_back(std::make_unique<TDownloadThread>(
                artefato, downloadTemplate, fFullHost, afileManager));
            taskOf[static_cast<std::size_t>(i)] = downloadThreadList.back().get();
            queue.append(downloadThreadList.back().get());
            ++fFilesToDownload;
            fBytesTotal += artefato.filesize;
        }
        TfSplashWindow::ShowSplash(
            QStringLiteral("Analizando %1 de %2 Artefatos").arg(i + 1).arg(count), false,
            static_cast<int>(downloadThreadList.size()), static_cast<int>(count));
    }

    // Transfer: one task at a time on the worker, each started as soon as the previous one
    // ended; their end reports run here, on this thread, in the order the tasks ended.
    if (!queue.isEmpty()) {
        TfSplashWindow::ShowSplash(QStringLiteral("Bajando Artefactos..."), true, 0, 0);
        QThread thread;
        auto* worker = new DownloadWorker(fTransport);
        worker->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
        thread.start();

        TEventWait settled;
        for (const auto& task : downloadThreadList) {
            connect(task.get(), &TDownloadThread::finished, &settled, [&](TDownloadThread* ended) {
                onThreadNotify(ended);
                if (runninList.isEmpty()) {
                    settled.finish();
                }
            });
        }
        runninList = queue;
        QTimer refresh;
        refresh.setInterval(refreshInterval);
        connect(&refresh, &QTimer::timeout, &settled, [this] { updateProgress(); });
        refresh.start();
        QMetaObject::invokeMethod(worker, [worker, tasks = queue] { worker->run(tasks); });
        settled.wait();
        updateProgress();
        thread.quit();
        thread.wait();
    }

    // Collection, in recipe order.
    QStringList failed;
    for (qsizetype i = 0; i < count; ++i) {
        const TDownloadThread* task = taskOf[static_cast<std::size_t>(i)];
        if (rejected[static_cast<std::size_t>(i)] ||
            (task != nullptr && task->Status() == TDownloadState::dsError)) {
            failed.append(QStringLiteral("  ") + aReceita.artefatos[i].nome +
                          QStringLiteral(" *SHA1 ERROR!"));
        }
    }
    downloadThreadList.clear();
    return failed;
}

void TClientRest::onThreadNotify(TDownloadThread* task)
{
    const TDownloadState status = task->Status();
    if (status == TDownloadState::dsComplete || status == TDownloadState::dsError) {
        runninList.removeOne(task);
        ++fFileDownloaded;
    }
}

void TClientRest::updateProgress()
{
    fBytesJaBaixados = 0;
    // Bytes a cut transfer left count as fetched, but not towards the speed.
    qint64 transferred = 0;
    for (const auto& task : downloadThreadList) {
        fBytesJaBaixados += task->totalBaixado();
        transferred += task->totalBaixado() - task->continuedFrom();
    }
    const qint64 percentage = fBytesTotal > 0 ? rounded(static_cast<double>(fBytesJaBaixados) /
                                                        (static_cast<double>(fBytesTotal) / 100.0))
                                              : 0;
    const qint64 elapsed = fLastRefresh.elapsed();
    const qint64 speed =
        elapsed > 0 ? qMax<qint64>(
                          0, rounded(static_cast<double>(transferred - fLastTransferred) / elapsed))
                    : 0;
    QString line = QStringLiteral("%1/%2 art. %3% [%4 de %5 MB] %6 Kbps")
                       .arg(fFileDownloaded)
                       .arg(fFilesToDownload)
                       .arg(percentage)
                       .arg(megabytes(fBytesJaBaixados))
                       .arg(megabytes(fBytesTotal))
                       .arg(speed);
    // Say when the task under way is trying again.
    for (const TDownloadThread* task : std::as_const(runninList)) {
        if (task->underWay() && task->attempt() > 1) {
            line += QStringLiteral(" - reintentando %1 (%2 de %3)")
                        .arg(task->Artefato().nome)
                        .arg(task->attempt() - 1)
                        .arg(fTransport.transferAttempts - 1);
        }
    }
    TfSplashWindow::ShowSplash(line, false, barValue(fBytesJaBaixados), barValue(fBytesTotal));
    fLastTransferred = transferred;
    fLastRefresh.restart();
}

bool TClientRest::GetInetFileStream(const QString& aFileUri, const QString& aFileName,
                                    qint32 aFileSize, const QString& aSHA1)
{
    TFileManager fileManager;
    fileManager.checkDirectory(aFileName);
    const QString target = fileManager.getFullFileName(aFileName);

    QNetworkAccessManager network;
    TArtefactTransfer transfer(network);
    QElapsedTimer lastCall;
    lastCall.start();
    qint64 lastBytes = 0;
    if (aFileSize > 0) {
        QObject::connect(
            &transfer, &TArtefactTransfer::bytesReceived, &transfer, [&](qint64 received) {
                const qint64 elapsed = lastCall.elapsed();
                const qint64 speed =
                    elapsed > 0 ? rounded(static_cast<double>(received - lastBytes) / elapsed) : 0;
                if (megabytes(received) != megabytes(lastBytes)) {
                    TfSplashWindow::ShowSplash(QStringLiteral("[%1 de %2 MB] %3 Kbps")
                                                   .arg(megabytes(received))
                                                   .arg(megabytes(aFileSize))
                                                   .arg(speed),
                                               false, barValue(received), aFileSize);
                }
                lastBytes = received;
                lastCall.restart();
            });
    }
    bool ended = false;
    bool accepted = false;
    TEventWait done;
    QObject::connect(&transfer, &TArtefactTransfer::finished, &done,
                     [&](bool hasEnded, bool isAccepted) {
                         ended = hasEnded;
                         accepted = isAccepted;
                         done.finish();
                     });
    transfer.start(fTransport, QUrl(downloadUrl(aFileUri)), target,
                   aFileSize > 0 ? aSHA1 : QString());
    done.wait();

    if (accepted) {
        fileManager.createOrUpdateFileSHA1(TFileManager::companionPath(target), transfer.digest());
    }
    if (aFileSize > 0 && !(accepted && fileManager.isValidCheckSumSHA1(target, aSHA1))) {
        throw std::runtime_error(
            (QStringLiteral("¡¡Archivos ") + target + QStringLiteral(" Corrompido!!"))
                .toStdString());
    }
    return ended;
}

bool TClientRest::GetInetArtefato(const TSQLArtefato& aArtefato, const QString& aFileName)
{
    return GetInetFileStream(aArtefato.fileUri, aFileName, aArtefato.filesize, aArtefato.sha1);
}
