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
    TArtefactSink sink;
    if (!sink.openToContinue(fTarget, fArtefato.sha1, fArtefato.sha256, fArtefato.filesize)) {
        return false;
    }
    const qint64 kept = sink.continuesFrom();
    fContinuedFrom.store(kept, std::memory_order_relaxed);
    ftotalBaixado.store(kept, std::memory_order_relaxed);
    const THttpReceiver receiver{
        [&](qint64 offset, const QByteArray& validator) {
            const bool taken = sink.begin(offset, validator);
            fContinuedFrom.store(sink.continuesFrom(), std::memory_order_relaxed);
            ftotalBaixado.store(sink.received(), std::memory_order_relaxed);
            return taken;
        },
        [&](const char* data, size_t size) {
            const bool written = sink.write(data, static_cast<qint64>(size));
            ftotalBaixado.store(sink.received(), std::memory_order_relaxed);
            return written;
        }};
    result = session.get(url, THttpContinuation{kept, sink.validator()}, receiver);
    // The sink keeps only bytes whose digest is the artefact's; the digest computed while they
    // arrived goes into the companion once they are in place.
    const bool verified = sink.verify(result.complete);
    fDiskFull = sink.diskFull();
    if (verified) {
        fTemporaryFile = sink.temporaryFile();
        fDigest = sink.digest();
        return true;
    }
    // A continuation that did not give the artefact (the kept bytes were not its own, or the
    // server would not send the rest) costs no try: the whole file is asked for at once.
    if (kept > 0 && !result.transient) {
        sink.discard();
        return transfer(session, url, result);
    }
    return false;
}
