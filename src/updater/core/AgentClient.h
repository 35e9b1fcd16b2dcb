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
    };
    static constexpr Limits defaultLimits{std::chrono::seconds(10), std::chrono::seconds(30)};

    explicit TAgentClient(QString socketName, Limits limits = defaultLimits);

    // The agent's result; on success `versionFolder` names the folder under boot.
    TRetornoExecucao requestVersion(const agentProtocol::VersionRequest& request,
                                    QString& versionFolder);

private:
    enum class Ending { Answered, Unreachable, Lost, Silent };

    Ending ask(const agentProtocol::VersionRequest& request, agentProtocol::Result& result,
               QString& why);
    Ending connect(QLocalSocket& socket, QString& why);
    Ending readAnswers(QLocalSocket& socket, agentProtocol::Result& result, QString& why);

    QString fSocketName;
    Limits fLimits;
};
