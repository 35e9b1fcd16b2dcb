#pragma once

#include <QProcessEnvironment>
#include <string>
#include <vector>

// The environment a started program gets. Programs of ours (the launcher, the updater) get this
// process's whole environment; any other program (the ERP client, ping, a helper of the
// desktop) gets it without the updater's secrets.
class TChildEnvironment final {
public:
    TChildEnvironment() = delete;

    // This process's environment without VOLTARI_ORACLE_PASSWORD, without VOLTARI_PROXY_URL when
    // it names a user, and with the user and password taken out of the system's proxy variables
    // (http_proxy and the like, any letter case): the proxy itself stays. A proxy variable whose
    // credentials cannot be told apart is left out.
    static std::vector<std::string> forOtherProgram();
    static QProcessEnvironment forOtherProgramProcess();

    // `entries` ("name=value") without the secrets, as forOtherProgram.
    static std::vector<std::string> withoutSecrets(const std::vector<std::string>& entries);
};
