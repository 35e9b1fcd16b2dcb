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
    fVerified = false;
    fUnderWay = true;
    try {
        fTarget = fFileManager.getFullFileName(fArtefato.fileUri);
        const QUrl url(TStrUriParams::builder(fUrlDownload)
                           .paramValue(QStringLiteral("{fullHost}"), fFullHost)
                           .toString() +
                       u'/' + fArtefato.fileUri);
        const TTransportSettings& transport = session.transport();
        for (int attempt = 1;; ++attempt) {
            fAttempt.store(attempt, std::memory_order_relaxed);
            THttpResult result;
            if (transfer(session, url, result)) {
                fVerified = true;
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
        fVerified = false;
    }
    fUnderWay = false;
}

void TDownloadThread::settle(bool fetched)
{
    fStatus = fetched ? TDownloadState::dsComplete : TDownloadState::dsError;
    emit finished(this);
}

bool TDownloadThread::transfer(THttpSession& session, const QUrl& url, THttpResult& result)
{
    ftotalBaixado.store(0, std::memory_order_relaxed);
    TArtefactSink sink;
    if (!sink.open(fTarget, fArtefato.sha1)) {
        return false;
    }
    result = session.get(url, [&](const char* data, size_t size) {
        const bool written = sink.write(data, static_cast<qint64>(size));
        ftotalBaixado.store(sink.received(), std::memory_order_relaxed);
        return written;
    });
    // The sink keeps only bytes whose digest is the artefact's; the digest computed while they
    // arrived goes into the companion once they are in place.
    if (!sink.verify(result.complete)) {
        return false;
    }
    fTemporaryFile = sink.temporaryFile();
    fDigest = sink.digest();
    return true;
}
