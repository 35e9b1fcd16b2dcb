/*
 * Talks to the update service over HTTP and to its host through the ping command, turning
 * asynchronous Qt events into calls that return when the work is done. Small bodies (recipes,
 * signatures, single files in memory) go through fRequests, while files for the disk go through
 * TArtefactTransfer or TArtefactDownloader. A recipe is fetched and parsed first and, where a
 * signature is required, handed on as raw bytes for verification. Recipe failures come back as
 * text in the result, whereas GetInetFileStream() throws when a file of known size does not check
 * out.
 */
#include "ClientRest.h"

#include "ArtefactDownloader.h"
#include "ArtefactTransfer.h"
#include "FileManager.h"
#include "ProgressFigures.h"
#include "RecipeJson.h"
#include "StrUriParams.h"
#include "platform/ConsoleText.h"
#include "platform/PingCommand.h"
#include "records/SplashWindow.h"
#include "records/VoltariConnectionFactory.h"
#include "shared/ChildEnvironment.h"
#include "shared/EventWait.h"
#include "shared/RunLog.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QProcess>
#include <stdexcept>

namespace {

const QString downloadTemplate = QStringLiteral("{fullHost}file/download");
const QString recipeTemplate =
    QStringLiteral("{fullHost}voltariinterno/receita/{produtoId}/{version}");
const QString signatureSuffix = QStringLiteral(".sig");
const QString unsignedMessage = QStringLiteral("La receta no tiene firma (%1: %2)");
// A recipe of a few thousand artefacts, and a signature with room to spare for blanks; both
// arrive before anything vouches for them, so a larger body is refused unread.
constexpr qint64 maximumRecipeBytes = 512 * 1024;
constexpr qint64 maximumSignatureBytes = 4 * 1024;

QString tooLargeMessage(const QString& what, qint64 maximumBytes, const QString& url)
{
    // 512 * 1024 bytes are shown as 512 KB. The address is filled in last, so that percent escapes
    // in it are not taken for placeholders by a later arg().
    return QStringLiteral("%1 pasa del tamaño máximo de %2 KB: %3")
        .arg(what)
        .arg(maximumBytes / 1024)
        .arg(url);
}

// The ping command's output, in the encoding console programs write.
QString consoleText(const QByteArray& bytes)
{
    return QString::fromStdString(platform::consoleOutputToUtf8(bytes.toStdString()));
}

} // namespace

// Throws std::invalid_argument when the address yields no integer port. fRequests is built from
// the member fTransport, which is declared before it, because the parameter has been moved from by
// then.
TClientRest::TClientRest(const QString& aFullHost, QStringList* aLog, TTransportSettings transport,
                         TRecipeSignature signature)
    : fFullHost(aFullHost)
    , fHost(TVoltariConnectionFactory::getIpFromUrl(aFullHost))
    , fLog(aLog)
    , fTransport(std::move(transport))
    , fRequests(fTransport)
    , fSignature(std::move(signature))
{
    const QString port = TVoltariConnectionFactory::getPortFromUrl(aFullHost);
    bool ok = false;
    fPort = port.toInt(&ok);
    if (!ok) {
        throw std::invalid_argument("'" + port.toStdString() + "' is not a valid integer value");
    }
    // The command is built for an empty host, and its last element, where the host stands, is
    // dropped; isOnLineConnection() appends the real host there.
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
        // Both values go into one arg() call, so a percent sign followed by a digit in the text is
        // not replaced.
        fLog->append(QStringLiteral("[%1] %2").arg(
            QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat), text));
        emit logChanged();
    }
}

// The checks run from the outermost failure inwards: size, no answer, not a JSON object, then the
// signature. The HTTP status is not looked at, so an error page that is not a JSON object ends up
// quoted in the message.
TReceitaRestResult TClientRest::getReceita(const QString& aProductId, const QString& aVersion)
{
    TReceitaRestResult result;
    const QString url = TStrUriParams::builder(recipeTemplate)
                            .paramValue(QStringLiteral("{fullHost}"), fFullHost)
                            .paramValue(QStringLiteral("{produtoId}"), aProductId)
                            .paramValue(QStringLiteral("{version}"), aVersion)
                            .toString();
    TRunLog::write(QStringLiteral("receta pedida a ") + url);
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const TBlockingRequest::Answer answer = fRequests.fetch(request, maximumRecipeBytes);
    // Tested before the empty body, because a refused answer has an empty body too and would be
    // reported as a failed connection.
    if (answer.tooLarge) {
        result.MensagemErroServidor =
            tooLargeMessage(QStringLiteral("La receta"), maximumRecipeBytes, url);
        return result;
    }
    const QByteArray& body = answer.body;
    if (body.isEmpty()) {
        result.MensagemErroServidor =
            QStringLiteral("No es possible conectar al servicio: %1").arg(url);
        return result;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        result.MensagemErroServidor = TRunLog::quoted(body);
        return result;
    }
    // The bytes are passed on as received, not the parsed document, since a signature covers exact
    // bytes and parsing loses blanks and member order.
    if (fSignature.isRequired()) {
        return readSignedRecipe(url, body, aProductId, aVersion);
    }
    readRecipeJson(document.object(), result);
    return result;
}

// The one way to a usable recipe here is through fSignature.read(), which also gets the product
// and version that were asked for. Every earlier return carries just a message.
TReceitaRestResult TClientRest::readSignedRecipe(const QString& url, const QByteArray& body,
                                                 const QString& aProductId, const QString& aVersion)
{
    TReceitaRestResult refused;
    // A key that cannot be read refuses every recipe; asking for the signature would not help.
    if (const QString keyProblem = fSignature.keyProblem(); !keyProblem.isEmpty()) {
        refused.MensagemErroServidor = keyProblem;
        return refused;
    }
    const QString signatureUrl = url + signatureSuffix;
    TRunLog::write(QStringLiteral("firma pedida a ") + signatureUrl);
    const TBlockingRequest::Answer answer =
        fRequests.fetch(QNetworkRequest{QUrl(signatureUrl)}, maximumSignatureBytes);
    if (answer.tooLarge) {
        refused.MensagemErroServidor = tooLargeMessage(QStringLiteral("La firma de la receta"),
                                                       maximumSignatureBytes, signatureUrl);
        return refused;
    }
    // The status decides, not the body: a 404 may bring a page that would otherwise be read as a
    // signature. Status 0 gives "sin respuesta", 404 gives "HTTP 404".
    if (answer.status != 200) {
        refused.MensagemErroServidor = unsignedMessage.arg(
            signatureUrl, answer.status == 0 ? QStringLiteral("sin respuesta")
                                             : QStringLiteral("HTTP %1").arg(answer.status));
        return refused;
    }
    return fSignature.read(body, answer.body, aProductId, aVersion);
}

// Runs the ping program and waits in an event loop, so its lines reach the log while it runs. The
// host counts as reachable when the program exits normally with code 0.
bool TClientRest::isOnLineConnection()
{
    QProcess ping;
    ping.setProcessChannelMode(QProcess::MergedChannels);
    ping.setProcessEnvironment(TChildEnvironment::forOtherProgramProcess());
    // The first element is the program and the rest are its arguments, with the host last.
    // value(0) gives an empty name for an empty command instead of reading out of range.
    const QStringList arguments = fPingCommand.mid(1) << fHost;
    addLog(fPingCommand.value(0) + u' ' + arguments.join(u' '));
    fisPingOK = false;
    TEventWait ended;
    QObject::connect(&ping, &QProcess::readyRead, &ended, [&] {
        // Only complete lines are taken; a partial one stays buffered until its end arrives or the
        // read after the wait picks it up.
        while (ping.canReadLine()) {
            const QString line = consoleText(ping.readLine()).trimmed();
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
    // QProcess emits no finished when the program could not be started, so the wait must be ended
    // here. Other errors, such as a crash, are left to the finished handler.
    QObject::connect(&ping, &QProcess::errorOccurred, &ended, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            addLog(ping.errorString());
            ended.finish();
        }
    });
    ping.start(fPingCommand.value(0), arguments);
    ended.wait();
    // A last line without a line break never satisfies canReadLine(), so it is collected here.
    if (const QString rest = consoleText(ping.readAll()).trimmed(); !rest.isEmpty()) {
        addLog(rest);
    }
    return fisPingOK;
}

// The file's path is appended after the placeholder is filled in, so braces within it are left
// alone. A uri of "a/b.zip" gives the base address followed by "file/download/a/b.zip".
QString TClientRest::downloadUrl(const QString& aFileUri) const
{
    return TStrUriParams::builder(downloadTemplate)
               .paramValue(QStringLiteral("{fullHost}"), fFullHost)
               .toString() +
           u'/' + aFileUri;
}

// Asks for the file with a POST whose JSON body names it, and holds the whole answer in memory. An
// empty result can mean a failed request or an empty file.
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

TDownloadOutcome TClientRest::downloadFileThread(const TReceitaRestResult& aReceita,
                                                 TFileManager& afileManager)
{
    // The template goes over unfilled, with the host beside it. The downloader is also told
    // whether signatures are required.
    return TArtefactDownloader(downloadTemplate, fFullHost, fTransport, fSignature.isRequired())
        .download(aReceita, afileManager);
}

// aFileSize above 0 switches on progress, the size and time limits, and the digest checks. At 0 or
// below, none of these apply, and a failed transfer shows only in the return value.
bool TClientRest::GetInetFileStream(const QString& aFileUri, const QString& aFileName,
                                    qint64 aFileSize, const QString& aSHA1, const QString& aSHA256)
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
                // Bytes per millisecond since the previous signal: 500000 bytes in 250 ms give
                // 2000. Two signals within the same millisecond give 0 instead of a division by
                // zero.
                const qint64 speed =
                    elapsed > 0
                        ? progressRounded(static_cast<double>(received - lastBytes) / elapsed)
                        : 0;
                // The splash is redrawn when the megabyte figure changes, not for each chunk.
                // lastBytes and the clock advance on every signal, so the speed shown covers just
                // the latest interval.
                if (megabytes(received) != megabytes(lastBytes)) {
                    TfSplashWindow::ShowSplash(QStringLiteral("[%1 de %2 MB] %3 Kbps")
                                                   .arg(megabytes(received))
                                                   .arg(megabytes(aFileSize))
                                                   .arg(speed),
                                               false, barValue(received), barValue(aFileSize));
                }
                lastBytes = received;
                lastCall.restart();
            });
    }
    bool ended = false;
    bool accepted = false;
    TEventWait done;
    // Connected before start(), so that the outcome cannot be missed. The flags are locals
    // captured by reference, which holds because this function waits for the signal before it
    // returns.
    QObject::connect(&transfer, &TArtefactTransfer::finished, &done,
                     [&](bool hasEnded, bool isAccepted) {
                         ended = hasEnded;
                         accepted = isAccepted;
                         done.finish();
                     });
    // Without a known size, the empty digests and -1 turn off the checks and limits of the
    // transfer.
    transfer.start(fTransport, QUrl(downloadUrl(aFileUri)), target,
                   aFileSize > 0 ? aSHA1 : QString(), aFileSize > 0 ? aSHA256 : QString(),
                   aFileSize > 0 ? aFileSize : -1);
    done.wait();

    // The companion file gets the digest computed during the transfer, and only once the target
    // holds the new bytes, so a refused download leaves the existing companion as it was.
    if (accepted) {
        fileManager.createOrUpdateFileSHA1(TFileManager::companionPath(target), transfer.digest());
    }
    // With a known size, a transfer that broke off throws as well, because it was not accepted;
    // callers must not expect false for it.
    if (aFileSize > 0 && !(accepted && fileManager.isValidCheckSumSHA1(target, aSHA1))) {
        throw std::runtime_error(
            (QStringLiteral("¡¡Archivos ") + target + QStringLiteral(" Corrompido!!"))
                .toStdString());
    }
    return ended;
}

// The recipe entry supplies the address, size and digests, so an entry whose filesize is 0 is
// downloaded unchecked.
bool TClientRest::GetInetArtefato(const TSQLArtefato& aArtefato, const QString& aFileName)
{
    return GetInetFileStream(aArtefato.fileUri, aFileName, aArtefato.filesize, aArtefato.sha1,
                             aArtefato.sha256);
}
