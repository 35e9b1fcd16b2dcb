#pragma once

#include "core/AgentProtocol.h"

#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QThread;

// The machine's update agent: takes the requests of the programs of every user over a local
// socket and runs them one at a time on a worker thread. Requests for a version that is being
// prepared or waits its turn join it: one run answers them all, each asker sees its progress
// from the moment they join, and an asker that goes away leaves the run to the others.
class TUpdateAgent final : public QObject {
    Q_OBJECT

public:
    using Progress = std::function<void(const agentProtocol::SplashLine&)>;
    using Deliver = std::function<void(const agentProtocol::Result&)>;
    // One run for a version, on the worker thread: reports progress, delivers the result (once;
    // the askers are answered at once), and may then go on tidying before the next run starts.
    using Run =
        std::function<void(const agentProtocol::VersionRequest&, const Progress&, const Deliver&)>;

    struct Timing {
        // How often each asker is told that the agent lives while its request waits or runs.
        std::chrono::milliseconds alive;
        // With no request waiting or running and nobody connected for this long, idle() is
        // signalled; zero: never.
        std::chrono::milliseconds idle;
    };
    static constexpr Timing defaultTiming{std::chrono::seconds(2), std::chrono::milliseconds(0)};

    explicit TUpdateAgent(Run run, Timing timing = defaultTiming, QObject* parent = nullptr);
    ~TUpdateAgent() override;

    // Listens on a socket of its own name (reachable by every user of the machine), or on one
    // the system made and handed over (socket activation). False with the reason in `why`.
    bool listen(const QString& name, QString& why);
    bool listenOn(qintptr descriptor, QString& why);

    // The requests that were answered, for the run log and tests.
    int answered() const { return fAnswered; }

signals:
    void idle();

private:
    struct Asker {
        QLocalSocket* socket = nullptr;
        QString who;
        QString key;
    };
    struct Job {
        agentProtocol::VersionRequest request;
        QList<QLocalSocket*> askers;
        // What a later asker is shown first: the lines so far (bounded) and the last progress.
        QList<agentProtocol::SplashLine> lines;
        std::optional<agentProtocol::SplashLine> progress;
    };

    bool startServing(QString& why);
    void accept();
    void readRequest(QLocalSocket* socket);
    void join(QLocalSocket* socket, const agentProtocol::VersionRequest& request);
    void drop(QLocalSocket* socket);
    void startNext();
    void onProgress(const QString& key, const agentProtocol::SplashLine& line);
    void onResult(const QString& key, const agentProtocol::Result& result);
    void onRunEnded();
    void sayAlive();
    void checkIdle();
    static void send(QLocalSocket* socket, const QJsonObject& message);

    Run fRun;
    Timing fTiming;
    std::unique_ptr<QLocalServer> fServer;
    QMap<QLocalSocket*, Asker> fAskers;
    QMap<QString, Job> fJobs;
    QStringList fQueue;
    QString fRunning;
    QThread* fWorker = nullptr;
    QTimer fAliveTimer;
    QTimer fIdleTimer;
    int fAnswered = 0;
};
