#pragma once

#include "BlockingRequest.h"
#include "DownloadOutcome.h"
#include "ReceitaRestResult.h"
#include "RecipeSignature.h"
#include "records/TransportSettings.h"

#include <QObject>
#include <QStringList>

class TFileManager;

// The client of the update service: fetches recipes, pings the service host, and brings a
// recipe's artefacts into the repository.
class TClientRest final : public QObject {
    Q_OBJECT

public:
    // `aFullHost` is the service's base address ending in "/"; it must name a numeric port.
    // `aLog`, when given, receives the activity lines and must outlive the client. Every request
    // travels through `transport`. When `signature` requires it, a recipe is taken only with
    // its valid signature, served at its address plus ".sig".
    explicit TClientRest(const QString& aFullHost, QStringList* aLog = nullptr,
                         TTransportSettings transport = TTransportSettings::fromSettings(),
                         TRecipeSignature signature = TRecipeSignature::fromSettings());
    ~TClientRest() override;

    // The recipe of a product version, or the reason there is none in MensagemErroServidor (a
    // signature that is missing or does not hold, or a recipe or signature larger than the
    // sizes they may have, included). A recipe document that lacks a
    // member raises ERecipeConversionError.
    TReceitaRestResult getReceita(const QString& aProductId, const QString& aVersion);

    // Whether the service host answers the system's ping command; its output goes to the log.
    bool isOnLineConnection();

    QByteArray downloadfile(const QString& aFileUri);
    QByteArray downloadfileHttp(const QString& aFileUri);

    // Brings every artefact of the recipe that is missing or damaged in the repository, one at
    // a time, showing the progress on the splash (see TArtefactDownloader). Says which are still
    // not present and intact afterwards, and whether the disk was full.
    TDownloadOutcome downloadFileThread(const TReceitaRestResult& aReceita,
                                        TFileManager& afileManager);

    // Downloads one fileUri into aFileName (an absolute name or a repository file). With a size
    // above 0 it shows its progress and raises "¡¡Archivos ... Corrompido!!" when the file does
    // not match aSHA1 (or aSHA256, when given), or the transfer passed that size or its time
    // limit for it. True when the transfer ran to its end.
    bool GetInetFileStream(const QString& aFileUri, const QString& aFileName, qint64 aFileSize,
                           const QString& aSHA1, const QString& aSHA256 = QString());
    bool GetInetArtefato(const TSQLArtefato& aArtefato, const QString& aFileName);

    const QString& host() const { return fHost; }
    int port() const { return fPort; }

    // Tests replace the ping program.
    void setPingCommand(const QStringList& commandBeforeHost);

signals:
    // A line was added to the log; the ping's lines come one by one while it runs.
    void logChanged();

private:
    void addLog(const QString& text);
    QString downloadUrl(const QString& aFileUri) const;
    TReceitaRestResult readSignedRecipe(const QString& url, const QByteArray& body,
                                        const QString& aProductId, const QString& aVersion);

    QString fFullHost;
    QString fHost;
    int fPort = 0;
    bool fisPingOK = false;
    QStringList* fLog = nullptr;
    QStringList fPingCommand;
    TTransportSettings fTransport;
    TBlockingRequest fRequests;
    TRecipeSignature fSignature;
};
