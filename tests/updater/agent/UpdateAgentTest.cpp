#include "agent/UpdateAgent.h"

#include "SplashRecorder.h"
#include "TestSandbox.h"
#include "Waiting.h"
#include "core/AgentClient.h"
#include "platform/LocalPeer.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

namespace {

using agentProtocol::Result;
using agentProtocol::SplashLine;
using agentProtocol::VersionRequest;

// A socket name of the test's own: a path in the sandbox, a pipe's name on Windows.
QString socketName(const char* name)
{
#ifdef _WIN32
    return QStringLiteral("voltari-test-%1-%2")
        .arg(QCoreApplication::applicationPid())
        .arg(QString::fromLatin1(name));
#else
    return QString::fromStdString((TestSandbox::root() / name).string());
#endif
}

// The agent on a thread of its own, as it serves in its program: the test's askers block.
class AgentThread final {
public:
    AgentThread(const QString& name, TUpdateAgent::Run run,
                TUpdateAgent::Timing timing = TUpdateAgent::defaultTiming)
    {
        QSemaphore listening;
        fThread.reset(QThread::create([&, run] {
            TUpdateAgent agent(run, timing);
            QString why;
            fListening = agent.listen(name, why);
            listening.release();
            if (fListening) {
                QEventLoop loop;
                fLoop = &loop;
                loop.exec();
                fAnswered = agent.answered();
            }
        }));
        fThread->start();
        listening.acquire();
    }
    ~AgentThread() { stop(); }

    bool listening() const { return fListening; }
    int stop()
    {
        if (fThread && fThread->isRunning()) {
            QMetaObject::invokeMethod(fLoop, "quit", Qt::QueuedConnection);
            fThread->wait();
        }
        return fAnswered;
    }

private:
    std::unique_ptr<QThread> fThread;
    QEventLoop* fLoop = nullptr;
    bool fListening = false;
    int fAnswered = 0;
};

// A program that asks without the client's helpers: connects, sends one line, and reads what
// comes back until the agent closes.
class Asker final {
public:
    Asker(const QString& name, const VersionRequest& request)
    {
        fSocket.connectToServer(name);
        EXPECT_TRUE(fSocket.waitForConnected(5000)) << fSocket.errorString().toStdString();
        fSocket.write(agentProtocol::line(agentProtocol::request(request)));
        fSocket.flush();
    }

    // Reads what arrived; true once the agent closed the connection.
    bool poll()
    {
        fSocket.waitForReadyRead(20);
        while (fSocket.canReadLine()) {
            if (const std::optional<QJsonObject> message =
                    agentProtocol::parse(fSocket.readLine().trimmed())) {
                const agentProtocol::Answer answer = agentProtocol::readAnswer(*message);
                if (answer.kind == agentProtocol::Answer::Kind::Splash) {
                    splashes.append(answer.splash.text);
                } else if (answer.kind == agentProtocol::Answer::Kind::Result) {
                    result = answer.result;
                } else if (answer.kind == agentProtocol::Answer::Kind::Alive) {
                    ++alive;
                }
            }
        }
        return fSocket.state() != QLocalSocket::ConnectedState && !fSocket.canReadLine();
    }
    void leave() { fSocket.abort(); }

    QStringList splashes;
    std::optional<Result> result;
    int alive = 0;

private:
    QLocalSocket fSocket;
};

bool allAnswered(std::vector<std::unique_ptr<Asker>>& askers)
{
    bool done = true;
    for (auto& asker : askers) {
        done = asker->poll() && done;
    }
    return done;
}

// A run that reports a line, waits for the test's word, reports another and answers with the
// version's folder; every run is counted, and two at once would be seen.
struct GatedRuns {
    QSemaphore started;
    QSemaphore gate;
    std::atomic_int runs{0};
    std::atomic_int atOnce{0};
    std::atomic_bool overlapped{false};
    std::mutex namesGuard;
    QStringList versions;

    TUpdateAgent::Run run()
    {
        return [this](const VersionRequest& request, const TUpdateAgent::Progress& progress,
                      const TUpdateAgent::Deliver& deliver) {
            if (++atOnce > 1) {
                overlapped = true;
            }
            ++runs;
            {
                const std::lock_guard lock(namesGuard);
                versions.append(request.version);
            }
            progress({QStringLiteral("descargando ") + request.version, true, 0, 0});
            started.release();
            gate.acquire();
            progress({QStringLiteral("expandiendo ") + request.version, true, 0, 0});
            --atOnce;
            deliver({TTPExecucao::tpeOk, QString(), request.version});
        };
    }
};

const VersionRequest release1{QStringLiteral("BREVANT"), QStringLiteral("10.2.0.1"),
                              QStringLiteral("EMPRESA1")};
const VersionRequest release2{QStringLiteral("BREVANT"), QStringLiteral("10.2.0.2"),
                              QStringLiteral("EMPRESA2")};

TEST(UpdateAgent, AskersOfOneVersionShareOneRunAndEachSeesItsProgressFromWhenTheyJoin)
{
    GatedRuns runs;
    const QString name = socketName("shared-run");
    AgentThread agent(name, runs.run());
    ASSERT_TRUE(agent.listening());

    std::vector<std::unique_ptr<Asker>> askers;
    askers.push_back(std::make_unique<Asker>(name, release1));
    ASSERT_TRUE(runs.started.tryAcquire(1, 10000));
    // Joined while the run waits: they see its first line though it was said before them.
    for (int late = 0; late < 3; ++late) {
        askers.push_back(std::make_unique<Asker>(name, release1));
    }
    auto leaving = std::make_unique<Asker>(name, release1);
    ASSERT_TRUE(waitUntil(
        [&] {
            bool joined = true;
            for (auto& asker : askers) {
                asker->poll();
                joined = joined && !asker->splashes.isEmpty();
            }
            leaving->poll();
            return joined && !leaving->splashes.isEmpty();
        },
        std::chrono::seconds(10)));
    leaving->leave();
    runs.gate.release();

    ASSERT_TRUE(waitUntil([&] { return allAnswered(askers); }, std::chrono::seconds(10)));
    EXPECT_EQ(runs.runs, 1);
    for (const auto& asker : askers) {
        ASSERT_TRUE(asker->result);
        EXPECT_EQ(asker->result->outcome, TTPExecucao::tpeOk);
        EXPECT_EQ(asker->result->versionFolder, QStringLiteral("10.2.0.1"));
        EXPECT_EQ(asker->splashes, (QStringList{QStringLiteral("descargando 10.2.0.1"),
                                                QStringLiteral("expandiendo 10.2.0.1")}));
    }
    // The one that left may or may not have been gone before the result went out.
    EXPECT_GE(agent.stop(), 4);
}

TEST(UpdateAgent, RequestsForTwoVersionsRunOneAfterTheOtherEachWithItsOwnAnswer)
{
    GatedRuns runs;
    const QString name = socketName("two-versions");
    AgentThread agent(name, runs.run(),
                      {std::chrono::milliseconds(50), std::chrono::milliseconds(0)});
    ASSERT_TRUE(agent.listening());

    std::vector<std::unique_ptr<Asker>> askers;
    askers.push_back(std::make_unique<Asker>(name, release1));
    ASSERT_TRUE(runs.started.tryAcquire(1, 10000));
    askers.push_back(std::make_unique<Asker>(name, release2));
    askers.push_back(std::make_unique<Asker>(name, release1));
    // Both are taken in while the first run waits: the waiting one is told the agent lives.
    ASSERT_TRUE(waitUntil(
        [&] {
            allAnswered(askers);
            return askers[1]->alive > 0 && askers[2]->alive > 0;
        },
        std::chrono::seconds(10)));
    runs.gate.release(3);
    ASSERT_TRUE(waitUntil([&] { return allAnswered(askers); }, std::chrono::seconds(10)));

    EXPECT_FALSE(runs.overlapped) << "two runs wrote the installation at once";
    // The third asker came while the first run was still going: it joined it.
    EXPECT_EQ(runs.versions, (QStringList{QStringLiteral("10.2.0.1"), QStringLiteral("10.2.0.2")}));
    EXPECT_EQ(askers[0]->result->versionFolder, QStringLiteral("10.2.0.1"));
    EXPECT_EQ(askers[1]->result->versionFolder, QStringLiteral("10.2.0.2"));
    EXPECT_EQ(askers[2]->result->versionFolder, QStringLiteral("10.2.0.1"));
    EXPECT_EQ(askers[1]->splashes, (QStringList{QStringLiteral("descargando 10.2.0.2"),
                                                QStringLiteral("expandiendo 10.2.0.2")}));
}

TEST(UpdateAgent, ARunThatFailsAnswersWithItsReasonAndTheAgentServesTheNextRequest)
{
    std::atomic_int runs{0};
    const QString name = socketName("failing-run");
    AgentThread agent(name, [&](const VersionRequest& request, const TUpdateAgent::Progress&,
                                const TUpdateAgent::Deliver& deliver) {
        if (++runs == 1) {
            throw std::runtime_error("database disk image is malformed");
        }
        deliver({TTPExecucao::tpeOk, QString(), request.version});
    });
    ASSERT_TRUE(agent.listening());

    // A line that is no request, or names what is no plain product or version (both go into
    // the service's address and the folder's name), is dropped without an answer or a run.
    for (const QByteArray& line :
         {QByteArray("{\"request\":\"delete everything\"}\n"), QByteArray("not json\n"),
          agentProtocol::line(agentProtocol::request(
              {QStringLiteral("../../admin"), QStringLiteral("10.2.0.1"), QString()})),
          agentProtocol::line(
              agentProtocol::request({QStringLiteral("BREVANT"), QStringLiteral(".."), QString()})),
          agentProtocol::line(agentProtocol::request(
              {QStringLiteral("BREVANT"), QStringLiteral("10.2.0.1?x=1"), QString()}))}) {
        QLocalSocket garbage;
        garbage.connectToServer(name);
        ASSERT_TRUE(garbage.waitForConnected(5000));
        garbage.write(line);
        garbage.flush();
        ASSERT_TRUE(waitUntil(
            [&] {
                garbage.waitForReadyRead(20);
                return garbage.state() != QLocalSocket::ConnectedState;
            },
            std::chrono::seconds(10)))
            << line.toStdString();
        EXPECT_TRUE(garbage.readAll().isEmpty()) << line.toStdString();
    }
    EXPECT_EQ(runs, 0);

    std::vector<std::unique_ptr<Asker>> first;
    first.push_back(std::make_unique<Asker>(name, release1));
    ASSERT_TRUE(waitUntil([&] { return allAnswered(first); }, std::chrono::seconds(10)));
    ASSERT_TRUE(first[0]->result);
    EXPECT_EQ(first[0]->result->outcome, TTPExecucao::tpeFalhaAgente);
    EXPECT_EQ(first[0]->result->message.toStdString(),
              "El servicio de actualización de esta instalación no pudo preparar la versión "
              "10.2.0.1:\r\n\r\ndatabase disk image is malformed\r\n\r\nVuelva a intentarlo; si "
              "persiste, avise al administrador del equipo.");

    std::vector<std::unique_ptr<Asker>> second;
    second.push_back(std::make_unique<Asker>(name, release1));
    ASSERT_TRUE(waitUntil([&] { return allAnswered(second); }, std::chrono::seconds(10)));
    ASSERT_TRUE(second[0]->result);
    EXPECT_EQ(second[0]->result->outcome, TTPExecucao::tpeOk);
}

TEST(UpdateAgent, ASecondAgentOnTheSameNameGivesWayToTheOneThatAnswers)
{
    GatedRuns runs;
    const QString name = socketName("taken");
    AgentThread first(name, runs.run());
    ASSERT_TRUE(first.listening());
    TUpdateAgent second(runs.run());
    QString why;
    EXPECT_FALSE(second.listen(name, why));
    EXPECT_EQ(why, QStringLiteral("otro servicio de actualización escucha ya en ") + name);
}

// The client's side: the splash shows the agent's lines, and every way the agent can fail the
// user ends in a bounded time with a text that says which.
TEST(AgentClient, ShowsTheAgentsProgressAndAnswersWithTheVersionFolder)
{
    GatedRuns runs;
    const QString name = socketName("client-progress");
    AgentThread agent(name, runs.run());
    ASSERT_TRUE(agent.listening());
    runs.gate.release();
    const SplashRecorder splash;
    QString folder;
    const TRetornoExecucao outcome = TAgentClient(name).requestVersion(release1, folder);
    EXPECT_EQ(outcome.TipoExecucao(), TTPExecucao::tpeOk) << outcome.Mensagem().toStdString();
    EXPECT_EQ(folder, QStringLiteral("10.2.0.1"));
    EXPECT_EQ(splash.textsStartingWith(QString()),
              (QStringList{QStringLiteral("descargando 10.2.0.1"),
                           QStringLiteral("expandiendo 10.2.0.1")}));
}

// A stand-in for an agent that misbehaves in a set way: answers the first `dropped` connections
// by closing them once the request came, then answers `result` (or stays silent when empty).
class MisbehavingAgent final {
public:
    MisbehavingAgent(const QString& name, int dropped, QByteArray answer)
    {
        QSemaphore listening;
        fThread.reset(QThread::create([&, name, dropped, answer] {
            QLocalServer server;
            fListening = server.listen(name);
            listening.release();
            QEventLoop loop;
            fLoop = &loop;
            int connections = 0;
            QObject::connect(&server, &QLocalServer::newConnection, &loop, [&] {
                QLocalSocket* socket = server.nextPendingConnection();
                const bool drop = connections++ < dropped;
                QObject::connect(socket, &QLocalSocket::readyRead, socket, [=] {
                    if (!socket->canReadLine()) {
                        return;
                    }
                    socket->readAll();
                    if (drop) {
                        socket->abort();
                    } else if (!answer.isEmpty()) {
                        socket->write(answer);
                        socket->disconnectFromServer();
                    }
                });
            });
            if (fListening) {
                loop.exec();
            }
            fConnections = connections;
        }));
        fThread->start();
        listening.acquire();
    }
    ~MisbehavingAgent() { stop(); }
    bool listening() const { return fListening; }
    int stop()
    {
        if (fThread->isRunning()) {
            QMetaObject::invokeMethod(fLoop, "quit", Qt::QueuedConnection);
            fThread->wait();
        }
        return fConnections;
    }

private:
    std::unique_ptr<QThread> fThread;
    QEventLoop* fLoop = nullptr;
    bool fListening = false;
    int fConnections = 0;
};

TEST(AgentClient, EndsInBoundedTimeWithTheReasonWhenTheAgentFails)
{
    const QByteArray ok = agentProtocol::line(
        agentProtocol::result({TTPExecucao::tpeOk, QString(), QStringLiteral("10.2.0.1")}));
    const TAgentClient::Limits limits{std::chrono::milliseconds(600),
                                      std::chrono::milliseconds(2000),
                                      std::chrono::milliseconds(600)};
    struct Case {
        const char* what;
        int dropped;
        QByteArray answer;
        bool agentRuns;
        TTPExecucao outcome;
        QString reason;
        int connections;
    };
    const QString prefix = QStringLiteral("El servicio de actualización de esta instalación no "
                                          "responde (");
    for (const Case& c : {
             Case{"no agent", 0, ok, false, TTPExecucao::tpeAgenteAusente,
                  QStringLiteral("no se pudo conectar con "), 0},
             Case{"silent agent", 0, QByteArray(), true, TTPExecucao::tpeAgenteAusente,
                  QStringLiteral(" no dio señales durante 2 segundos"), 1},
             Case{"restarted once", 1, ok, true, TTPExecucao::tpeOk, QString(), 2},
             Case{"gone twice", 2, ok, true, TTPExecucao::tpeAgenteAusente,
                  QStringLiteral(" se cerró antes de terminar"), 2},
         }) {
        SCOPED_TRACE(c.what);
        const QString name = socketName(c.what).replace(u' ', u'-');
        std::unique_ptr<MisbehavingAgent> agent;
        if (c.agentRuns) {
            agent = std::make_unique<MisbehavingAgent>(name, c.dropped, c.answer);
            ASSERT_TRUE(agent->listening());
        }
        const SplashRecorder splash;
        QElapsedTimer clock;
        clock.start();
        QString folder;
        const TRetornoExecucao outcome =
            TAgentClient(name, limits).requestVersion(release1, folder);
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_EQ(outcome.TipoExecucao(), c.outcome) << outcome.Mensagem().toStdString();
        if (c.outcome == TTPExecucao::tpeOk) {
            EXPECT_EQ(folder, QStringLiteral("10.2.0.1"));
            EXPECT_EQ(splash.textsStartingWith(QStringLiteral("el servicio")),
                      QStringList{QStringLiteral(
                          "el servicio de actualización se reinició; continuando...")});
        } else {
            EXPECT_TRUE(outcome.Mensagem().startsWith(prefix)) << outcome.Mensagem().toStdString();
            EXPECT_TRUE(outcome.Mensagem().contains(c.reason)) << outcome.Mensagem().toStdString();
            EXPECT_TRUE(outcome.Mensagem().contains(name)) << outcome.Mensagem().toStdString();
        }
        if (agent) {
            EXPECT_EQ(agent->stop(), c.connections);
        }
    }
}

// The agent learns who asks from the system, not from the asker.
TEST(LocalPeer, NamesTheProcessAtTheOtherEndOfALocalSocket)
{
    QLocalServer server;
    ASSERT_TRUE(server.listen(socketName("peer")));
    QLocalSocket client;
    client.connectToServer(server.fullServerName());
    ASSERT_TRUE(client.waitForConnected(5000));
    ASSERT_TRUE(server.waitForNewConnection(5000));
    QLocalSocket* accepted = server.nextPendingConnection();
    ASSERT_NE(accepted, nullptr);
    const std::optional<platform::LocalPeer> peer =
        platform::localPeer(static_cast<std::intptr_t>(accepted->socketDescriptor()));
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->pid, platform::currentProcessId());
    EXPECT_FALSE(peer->user.empty());
    EXPECT_NE(peer->user, "?");
}

} // namespace
