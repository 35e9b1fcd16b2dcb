#include "DownloadThread.h"

#include "ArtefactTransfer.h"
#include "StrUriParams.h"

#include <exception>

TDownloadThread::TDownloadThread(const TSQLArtefato& aArtefato, QString aUrlDownload,
                                 QString aFullHost, const QNetworkRequest& prototype)
    : fFullHost(std::move(aFullHost))
    , fUrlDownload(std::move(aUrlDownload))
    , fRequest(prototype)
    , fArtefato(aArtefato)
{
    fFileManager.checkDirectory(fArtefato.fileUri);
}

bool TDownloadThread::fileExists()
{
    const bool valid = fFileManager.isValidCheckSumSHA1(fArtefato.fileUri, fArtefato.sha1);
    fStatus = valid ? TDownloadState::dsValidated : TDownloadState::dsError;
    return valid;
}

void TDownloadThread::Execute(QNetworkAccessManager& network)
{
    fStatus = TDownloadState::dsRunning;
    ftotalBaixado = 0;
    try {
        const QString target = fFileManager.getFullFileName(fArtefato.fileUri);
        fRequest.setUrl(QUrl(TStrUriParams::builder(fUrlDownload)
                                 .paramValue(QStringLiteral("{fullHost}"), fFullHost)
                                 .toString() +
                             u'/' + fArtefato.fileUri));
        auto* transfer = new TArtefactTransfer(network);
        connect(transfer, &TArtefactTransfer::bytesReceived, transfer,
                [this](qint64 total) { ftotalBaixado.store(total, std::memory_order_relaxed); });
        connect(transfer, &TArtefactTransfer::finished, transfer,
                [this, transfer, target](bool, bool accepted) {
                    transfer->deleteLater();
                    try {
                        // The companion records the digest computed while the bytes arrived.
                        if (accepted) {
                            fFileManager.createOrUpdateFileSHA1(TFileManager::companionPath(target),
                                                                transfer->digest());
                        }
                        end(accepted && fFileManager.isValidCheckSumSHA1(fArtefato.fileUri,
                                                                         fArtefato.sha1)
                                ? TDownloadState::dsComplete
                                : TDownloadState::dsError);
                    } catch (const std::exception&) {
                        end(TDownloadState::dsError);
                    }
                });
        transfer->start(fRequest, target, fArtefato.sha1);
    } catch (const std::exception&) {
        end(TDownloadState::dsError);
    }
}

void TDownloadThread::end(TDownloadState status)
{
    fStatus = status;
    emit finished(this);
}
