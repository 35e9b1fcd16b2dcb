#pragma once

#include "AgentProtocol.h"
#include "RetornoExecucao.h"

#include <QString>
#include <chrono>

class QLocalSocket;

// Asks the installation's update agent for a version folder, showing on the splash what the
// agent reports while it works. Every wait is bounded: an agent that cannot be reached, stays
// silent or goes away twice ends the request with tpeAgenteAusente and says which it was. An
// agent that goes away once (ended, restarted by the system) is asked again: the restarted
// agent takes up the downloads where they stopped.
class TAgentClient final {
public:
    struct Limits {
        // How long the agent may take to accept the connection.
        std::chrono::milliseconds connect;
        // The agent says it lives every few seconds while it works; this long without a line
        // it counts as hung.
        std::chrono::milliseconds silence;
        // How long an agent that went away may take to be back: the system restarts it, and a
        // killed agent's pipe on Windows can keep its name for a while.
        std::chrono::milliseconds restart;
    };
    static constexpr Limits defaultLimits{std::chrono::seconds(10), std::chrono::seconds(30),
                                          std::chrono::seconds(60)};

    explicit TAgentClient(QString socketName, Limits limits = defaultLimits);

    // The agent's result; on success `versionFolder` names the folder under boot.
    TRetornoExecucao requestVersion(const agentProtocol::VersionRequest& request,
                                    QString& versionFolder);

private:
    enum class Ending { Answered, Unreachable, Lost, Silent };

    Ending ask(const agentProtocol::VersionRequest& request, std::chrono::milliseconds connectLimit,
               agentProtocol::Result& result, QString& why);
    Ending connect(QLocalSocket& socket, std::chrono::milliseconds limit, QString& why);
    Ending readAnswers(QLocalSocket& socket, agentProtocol::Result& result, QString& why);

    QString fSocketName;
    Limits fLimits;
};
