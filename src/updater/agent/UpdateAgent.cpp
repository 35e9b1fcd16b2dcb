#include "UpdateAgent.h"

#include "platform/LocalPeer.h"
#include "shared/RunLog.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace {

// Lines kept for an asker who joins a run late.
constexpr qsizetype keptLines = 100;
// How long a name that another agent held is tried again, and how often.
constexpr std::chrono::seconds listenWait{10};
constexpr unsigned long listenPauseMs = 200;

} // namespace

TUpdateAgent::TUpdateAgent(Run run, Timing timing, QObject* parent)
    : QObject(parent)
    , fRun(std::move(run))
    , fTiming(timing)
    , fServer(std::make_unique<QLocalServer>())
{
    fAliveTimer.setInterval(fTiming.alive);
    connect(&fAliveTimer, &QTimer::timeout, this, &TUpdateAgent::sayAlive);
    fIdleTimer.setSingleShot(true);
    connect(&fIdleTimer, &QTimer::timeout, this, [this] {
        if (fJobs.isEmpty() && fAskers.isEmpty()) {
            emit idle();
        }
    });
}

TUpdateAgent::~TUpdateAgent()
{
    if (fWorker != nullptr) {
        fWorker->wait();
    }
    // The server deletes the askers' sockets, whose ends would reach this half-destroyed agent.
    for (QLocalSocket* socket : fAskers.keys()) {
        QObject::disconnect(socket, nullptr, this, nullptr);
    }
    fServer.reset();
}

bool TUpdateAgent::listen(const QString& name, QString& why)
{
    // The programs of every user of the machine ask; what they may ask for is only ever laid
    // out from the machine's own update service.
    fServer->setSocketOptions(QLocalServer::WorldAccessOption);
    // An agent that was just killed may hold its name for a moment (Windows keeps a pipe until
    // the system has closed the dead process's handles; elsewhere its socket file stays).
    const QDeadlineTimer deadline(listenWait);
    for (;;) {
        // Qt would put a socket open to everyone in the place of another agent's.
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(500)) {
            why = QStringLiteral("otro servicio de actualización escucha ya en ") + name;
            return false;
        }
        if (fServer->listen(name)) {
            return startServing(why);
        }
        if (fServer->serverError() != QAbstractSocket::AddressInUseError) {
            why = fServer->errorString();
            return false;
        }
#ifndef _WIN32
        // Nobody answers there: a socket file left by an agent that ended.
        QLocalServer::removeServer(name);
#endif
        if (deadline.hasExpired()) {
            why = fServer->errorString();
            return false;
        }
        QThread::msleep(listenPauseMs);
    }
}

bool TUpdateAgent::listenOn(qintptr descriptor, QString& why)
{
    if (!fServer->listen(descriptor)) {
        why = fServer->errorString();
        return false;
    }
    return startServing(why);
}

bool TUpdateAgent::startServing(QString& /*why*/)
{
    connect(fServer.get(), &QLocalServer::newConnection, this, &TUpdateAgent::accept);
    fAliveTimer.start();
    checkIdle();
    TRunLog::write(QStringLiteral("servicio de actualización a la escucha en ") +
                   fServer->fullServerName());
    return true;
}

void TUpdateAgent::accept()
{
    while (QLocalSocket* socket = fServer->nextPendingConnection()) {
        Asker asker{socket, QStringLiteral("?"), QString()};
        if (const std::optional<platform::LocalPeer> peer =
                platform::localPeer(static_cast<std::intptr_t>(socket->socketDescriptor()))) {
            asker.who = QStringLiteral("%1 (proceso %2)")
                            .arg(QString::fromStdString(peer->user))
                            .arg(peer->pid);
        }
        fAskers.insert(socket, asker);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
        fIdleTimer.stop();
    }
}

void TUpdateAgent::readRequest(QLocalSocket* socket)
{
    auto asker = fAskers.find(socket);
    if (asker == fAskers.end() || !asker->key.isEmpty()) {
        // One request per connection; anything after it is ignored.
        socket->readAll();
        return;
    }
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > agentProtocol::longestLine) {
            socket->abort();
        }
        return;
    }
    const std::optional<QJsonObject> message =
        agentProtocol::parse(socket->readLine(agentProtocol::longestLine).trimmed());
    const std::optional<agentProtocol::VersionRequest> request =
        message ? agentProtocol::readRequest(*message) : std::nullopt;
    if (!request) {
        TRunLog::write(QStringLiteral("servicio de actualización: pedido no válido de ") +
                       asker->who);
        socket->abort();
        return;
    }
    asker->key = request->key();
    TRunLog::write(QStringLiteral("servicio de actualización: %1 pide la versión %2 de %3")
                       .arg(asker->who, request->version, request->product));
    join(socket, *request);
}

void TUpdateAgent::join(QLocalSocket* socket, const agentProtocol::VersionRequest& request)
{
    const QString key = request.key();
    auto job = fJobs.find(key);
    if (job == fJobs.end()) {
        job = fJobs.insert(key, Job{request, {}, {}, std::nullopt});
        fQueue.append(key);
    }
    job->askers.append(socket);
    for (const agentProtocol::SplashLine& line : job->lines) {
        send(socket, agentProtocol::splash(line));
    }
    if (job->progress) {
        send(socket, agentProtocol::splash(*job->progress));
    }
    startNext();
}

void TUpdateAgent::drop(QLocalSocket* socket)
{
    const auto asker = fAskers.constFind(socket);
    if (asker == fAskers.cend()) {
        return;
    }
    if (const auto job = fJobs.find(asker->key); job != fJobs.end()) {
        job->askers.removeAll(socket);
    }
    fAskers.erase(asker);
    socket->deleteLater();
    checkIdle();
}

void TUpdateAgent::startNext()
{
    if (fWorker != nullptr || fQueue.isEmpty()) {
        return;
    }
    fRunning = fQueue.takeFirst();
    const agentProtocol::VersionRequest request = fJobs.value(fRunning).request;
    const QString key = fRunning;
    // The worker reports through queued calls: the askers are served on this thread alone.
    const Progress progress = [this, key](const agentProtocol::SplashLine& line) {
        QMetaObject::invokeMethod(
            this, [this, key, line] { onProgress(key, line); }, Qt::QueuedConnection);
    };
    const Deliver deliver = [this, key](const agentProtocol::Result& result) {
        QMetaObject::invokeMethod(
            this, [this, key, result] { onResult(key, result); }, Qt::QueuedConnection);
    };
    fWorker = QThread::create([run = fRun, request, progress, deliver] {
        bool delivered = false;
        try {
            run(request, progress, [&](const agentProtocol::Result& result) {
                delivered = true;
                deliver(result);
            });
            if (!delivered) {
                deliver({TTPExecucao::tpeFalhaAgente, QStringLiteral("sin resultado"), QString()});
            }
        } catch (const std::exception& error) {
            const QString why = QString::fromUtf8(error.what());
            TRunLog::write(QStringLiteral("servicio de actualización: ") + why);
            if (!delivered) {
                deliver({TTPExecucao::tpeFalhaAgente,
                         TRetornoExecucao()
                             .setMensagem(TTPExecucao::tpeFalhaAgente, {request.version, why})
                             .Mensagem(),
                         QString()});
            }
        }
    });
    connect(fWorker, &QThread::finished, this, &TUpdateAgent::onRunEnded);
    fWorker->start();
}

void TUpdateAgent::onProgress(const QString& key, const agentProtocol::SplashLine& line)
{
    const auto job = fJobs.find(key);
    if (job == fJobs.end()) {
        return;
    }
    if (line.newLine) {
        if (job->progress) {
            job->lines.append(*job->progress);
        }
        job->progress = line;
    } else {
        job->progress = line;
    }
    while (job->lines.size() > keptLines) {
        job->lines.removeFirst();
    }
    for (QLocalSocket* socket : std::as_const(job->askers)) {
        send(socket, agentProtocol::splash(line));
    }
}

void TUpdateAgent::onResult(const QString& key, const agentProtocol::Result& result)
{
    const Job job = fJobs.take(key);
    TRunLog::write(QStringLiteral("servicio de actualización: versión %1 de %2: %3 (%4 %5)")
                       .arg(job.request.version, job.request.product, outcomeName(result.outcome))
                       .arg(job.askers.size())
                       .arg(job.askers.size() == 1 ? QStringLiteral("programa")
                                                   : QStringLiteral("programas")));
    for (QLocalSocket* socket : job.askers) {
        send(socket, agentProtocol::result(result));
        // Pending bytes still go out before the connection closes.
        socket->disconnectFromServer();
        ++fAnswered;
    }
}

void TUpdateAgent::onRunEnded()
{
    // The worker delivered its result before it ended: the queued delivery came first.
    fWorker->deleteLater();
    fWorker = nullptr;
    fRunning.clear();
    startNext();
    checkIdle();
}

void TUpdateAgent::sayAlive()
{
    for (const Job& job : std::as_const(fJobs)) {
        for (QLocalSocket* socket : job.askers) {
            send(socket, agentProtocol::alive());
        }
    }
}

void TUpdateAgent::checkIdle()
{
    if (fTiming.idle.count() > 0 && fJobs.isEmpty() && fAskers.isEmpty() && fWorker == nullptr) {
        fIdleTimer.start(fTiming.idle);
    }
}

void TUpdateAgent::send(QLocalSocket* socket, const QJsonObject& message)
{
    if (socket->state() == QLocalSocket::ConnectedState) {
        socket->write(agentProtocol::line(message));
    }
}
