/*
 * Asks the update agent for a version over a local socket and turns what comes back into an
 * outcome for the caller. A request goes through connect, which retries until a deadline, and then
 * through readAnswers, which shows splash lines until a result or a failure ends its loop. Both
 * hand back an Ending, and requestVersion alone decides from it whether to ask a second time.
 * Every ending but Answered sets `why`, which ends up in the failure message.
 */
#include "AgentClient.h"

#include "records/SplashWindow.h"
#include "shared/RunLog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QThread>

namespace {

// How often the splash is repainted while an answer is awaited.
constexpr int readSliceMs = 100;
// Between tries to reach an agent that is starting.
constexpr unsigned long connectPauseMs = 200;

} // namespace

TAgentClient::TAgentClient(QString socketName, Limits limits)
    : fSocketName(std::move(socketName))
    , fLimits(limits)
{}

TRetornoExecucao TAgentClient::requestVersion(const agentProtocol::VersionRequest& request,
                                              QString& versionFolder)
{
    agentProtocol::Result result;
    QString why;
    Ending ending = ask(request, fLimits.connect, result, why);
    // Only a lost connection is worth a second try: Unreachable has already used up its time
    // limit, and Silent means the agent held the connection but sent no line for the whole limit.
    // The second try opens a new socket and sends the request again, with the restart limit (60
    // seconds by default) in place of the connect limit (10).
    if (ending == Ending::Lost) {
        TRunLog::write(QStringLiteral("servicio de actualización: ") + why);
        TfSplashWindow::ShowSplash(QStringLiteral("el servicio de actualización se reinició; "
                                                  "continuando..."),
                                   true, 0, 0);
        ending = ask(request, fLimits.restart, result, why);
    }
    TRetornoExecucao outcome;
    if (ending != Ending::Answered) {
        return outcome.setMensagem(TTPExecucao::tpeAgenteAusente, {why});
    }
    // An answer may also be a failure that the agent reports, so callers must look at the outcome
    // before they use the folder name.
    versionFolder = result.versionFolder;
    return outcome.setMensagemPronta(result.outcome, result.message);
}

TAgentClient::Ending TAgentClient::ask(const agentProtocol::VersionRequest& request,
                                       std::chrono::milliseconds connectLimit,
                                       agentProtocol::Result& result, QString& why)
{
    QLocalSocket socket;
    if (const Ending refused = connect(socket, connectLimit, why); refused != Ending::Answered) {
        return refused;
    }
    socket.write(agentProtocol::line(agentProtocol::request(request)));
    TRunLog::write(QStringLiteral("versión %1 de %2 pedida al servicio de actualización %3")
                       .arg(request.version, request.product, fSocketName));
    return readAnswers(socket, result, why);
}

TAgentClient::Ending TAgentClient::connect(QLocalSocket& socket, std::chrono::milliseconds limit,
                                           QString& why)
{
    // A socket the system starts the agent for accepts at once; an agent that starts by itself
    // or restarts may need a moment before it listens.
    const QDeadlineTimer deadline(limit);
    for (;;) {
        socket.connectToServer(fSocketName);
        if (socket.waitForConnected(static_cast<int>(qMax<qint64>(deadline.remainingTime(), 0)))) {
            return Ending::Answered;
        }
        // Kept before abort() resets the socket for the next try, so that `why` can name the cause
        // of the last failure.
        const QString error = socket.errorString();
        socket.abort();
        if (deadline.hasExpired()) {
            why = QStringLiteral("no se pudo conectar con %1: %2").arg(fSocketName, error);
            return Ending::Unreachable;
        }
        QThread::msleep(connectPauseMs);
    }
}

TAgentClient::Ending TAgentClient::readAnswers(QLocalSocket& socket, agentProtocol::Result& result,
                                               QString& why)
{
    QElapsedTimer silence;
    silence.start();
    for (;;) {
        // Buffered lines are read before the connection's state is looked at: the agent closes
        // after its result, and a result that came just before the close would otherwise count as
        // Lost.
        while (socket.canReadLine()) {
            const QByteArray line = socket.readLine(agentProtocol::longestLine).trimmed();
            // Any complete line is a sign of life, even one that does not parse; the bytes of an
            // unfinished line are not.
            silence.restart();
            const std::optional<QJsonObject> message = agentProtocol::parse(line);
            if (!message) {
                continue;
            }
            const agentProtocol::Answer answer = agentProtocol::readAnswer(*message);
            if (answer.kind == agentProtocol::Answer::Kind::Splash) {
                TfSplashWindow::ShowSplash(answer.splash.text, answer.splash.newLine,
                                           answer.splash.position, answer.splash.maximum);
            } else if (answer.kind == agentProtocol::Answer::Kind::Result) {
                result = answer.result;
                return Ending::Answered;
            }
        }
        if (socket.bytesAvailable() > agentProtocol::longestLine) {
            why = QStringLiteral("%1 respondió con una línea demasiado larga").arg(fSocketName);
            return Ending::Lost;
        }
        // A line may have arrived since the loop above ended; the second canReadLine() leaves it
        // to the next round.
        if (socket.state() != QLocalSocket::ConnectedState && !socket.canReadLine()) {
            why = QStringLiteral("la conexión con %1 se cerró antes de terminar").arg(fSocketName);
            return Ending::Lost;
        }
        if (silence.hasExpired(fLimits.silence.count())) {
            why = QStringLiteral("%1 no dio señales durante %2 segundos")
                      .arg(fSocketName)
                      .arg(fLimits.silence.count() / 1000);
            return Ending::Silent;
        }
        socket.waitForReadyRead(readSliceMs);
        QCoreApplication::processEvents();
    }
}
