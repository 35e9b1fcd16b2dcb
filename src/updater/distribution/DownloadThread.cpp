#include "DownloadThread.h"

#include "ArtefactSink.h"
#include "HttpSession.h"
#include "StrUriParams.h"

#include <exception>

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
        TArtefactSink sink;
        if (sink.open(target, fArtefato.sha1)) {
            const bool ended = session.get(url, [&](const char* data, size_t size) {
                const bool written = sink.write(data, static_cast<qint64>(size));
                ftotalBaixado.store(sink.received(), std::memory_order_relaxed);
                return written;
            });
            // The sink accepts only bytes whose digest is the artefact's, and the companion
            // records the digest computed while they arrived.
            if (sink.finish(ended)) {
                fFileManager.createOrUpdateFileSHA1(TFileManager::companionPath(target),
                                                    sink.digest());
                status = TDownloadState::dsComplete;
            }
        }
    } catch (const std::exception&) {
        status = TDownloadState::dsError;
    }
    fStatus = status;
    emit finished(this);
}
