#include "DownloadThread.h"

#include "ArtefactSink.h"
#include "HttpSession.h"
#include "StrUriParams.h"

#include <QUrl>
#include <exception>
#include <thread>

TDownloadThread::TDownloadThread(const TSQLArtefato& aArtefato, QString aUrlDownload,
                                 QString aFullHost, const TFileManager& fileManager)
    : fFullHost(std::move(aFullHost))
    , fUrlDownload(std::move(aUrlDownload))
    , fFileManager(fileManager)
    , fArtefato(aArtefato)
{
    fFileManager.checkDirectory(fArtefato.fileUri);
}

void TDownloadThread::Execute(THttpSession& session)
{
    fStatus = TDownloadState::dsRunning;
    TDownloadState status = TDownloadState::dsError;
    try {
        const QString target = fFileManager.getFullFileName(fArtefato.fileUri);
        const QUrl url(TStrUriParams::builder(fUrlDownload)
                           .paramValue(QStringLiteral("{fullHost}"), fFullHost)
                           .toString() +
                       u'/' + fArtefato.fileUri);
        const TTransportSettings& transport = session.transport();
        for (int attempt = 1;; ++attempt) {
            fAttempt.store(attempt, std::memory_order_relaxed);
            THttpResult result;
            if (transfer(session, url, target, result)) {
                status = TDownloadState::dsComplete;
                break;
            }
            if (!result.transient || attempt >= transport.transferAttempts) {
                break;
            }
            // Announced while the task waits for it.
            fAttempt.store(attempt + 1, std::memory_order_relaxed);
            std::this_thread::sleep_for(transport.retryDelay(attempt, result.retryAfter));
        }
    } catch (const std::exception&) {
        status = TDownloadState::dsError;
    }
    fStatus = status;
    emit finished(this);
}

bool TDownloadThread::transfer(THttpSession& session, const QUrl& url, const QString& target,
                               THttpResult& result)
{
    ftotalBaixado.store(0, std::memory_order_relaxed);
    TArtefactSink sink;
    if (!sink.open(target, fArtefato.sha1)) {
        return false;
    }
    result = session.get(url, [&](const char* data, size_t size) {
        const bool written = sink.write(data, static_cast<qint64>(size));
        ftotalBaixado.store(sink.received(), std::memory_order_relaxed);
        return written;
    });
    // The sink accepts only bytes whose digest is the artefact's, and the companion records
    // the digest computed while they arrived.
    if (!sink.finish(result.complete)) {
        return false;
    }
    fFileManager.createOrUpdateFileSHA1(TFileManager::companionPath(target), sink.digest());
    return true;
}
