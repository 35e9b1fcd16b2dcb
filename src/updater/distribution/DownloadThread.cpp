#include "DownloadThread.h"

#include "ArtefactSink.h"
#include "HttpSession.h"
#include "StrUriParams.h"

#include <QUrl>
#include <exception>
#include <thread>

namespace {
const QString timeLimitPassed = QStringLiteral("la descarga superó su tiempo límite");
}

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
    fFailureReason.clear();
    fUnderWay = true;
    try {
        fTarget = fFileManager.getFullFileName(fArtefato.fileUri);
        const QUrl url(TStrUriParams::builder(fUrlDownload)
                           .paramValue(QStringLiteral("{fullHost}"), fFullHost)
                           .toString() +
                       u'/' + fArtefato.fileUri);
        const TTransportSettings& transport = session.transport();
        // One limit for all tries: a server that keeps failing slowly cannot hold the run for
        // several times the time the artefact may take.
        const auto deadline =
            std::chrono::steady_clock::now() + transport.artefactTimeLimit(fArtefato.filesize);
        for (int attempt = 1;; ++attempt) {
            fAttempt.store(attempt, std::memory_order_relaxed);
            THttpResult result;
            if (transfer(session, url, deadline, result)) {
                fVerified = true;
                break;
            }
            if (!result.transient || attempt >= transport.transferAttempts) {
                break;
            }
            const std::chrono::milliseconds pause =
                transport.retryDelay(attempt, result.retryAfter);
            if (std::chrono::steady_clock::now() + pause >= deadline) {
                fFailureReason = timeLimitPassed;
                break;
            }
            // Announced while the task waits for it.
            fAttempt.store(attempt + 1, std::memory_order_relaxed);
            std::this_thread::sleep_for(pause);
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

bool TDownloadThread::transfer(THttpSession& session, const QUrl& url,
                               std::chrono::steady_clock::time_point deadline, THttpResult& result)
{
    const auto timeLeft =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (timeLeft <= std::chrono::milliseconds::zero()) {
        fFailureReason = timeLimitPassed;
        result = THttpResult();
        return false;
    }
    TArtefactSink sink;
    if (!sink.openToContinue(fTarget, fArtefato.sha1, fArtefato.sha256, fArtefato.filesize)) {
        return false;
    }
    // The kept bytes of a cut transfer count towards it as well.
    sink.limitSize(fArtefato.filesize);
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
    result = session.get(url, THttpContinuation{kept, sink.validator()}, receiver, timeLeft);
    // A server that sends more than the artefact has will not send less when asked again.
    if (sink.oversize()) {
        sink.discard();
        fFailureReason = QStringLiteral("el servidor envió más bytes que el tamaño de la receta");
        result.transient = false;
        return false;
    }
    if (!result.complete && std::chrono::steady_clock::now() >= deadline) {
        fFailureReason = timeLimitPassed;
    }
    // The sink keeps only bytes whose digest is the artefact's; the digest computed while they
    // arrived goes into the companion once they are in place.
    const bool verified = sink.verify(result.complete);
    fDiskFull = sink.diskFull();
    fSha256Refused = sink.sha256Mismatch();
    if (verified) {
        fTemporaryFile = sink.temporaryFile();
        fDigest = sink.digest();
        return true;
    }
    // A continuation that did not give the artefact (the kept bytes were not its own, or the
    // server would not send the rest) costs no try: the whole file is asked for at once.
    if (kept > 0 && !result.transient) {
        sink.discard();
        return transfer(session, url, deadline, result);
    }
    return false;
}
