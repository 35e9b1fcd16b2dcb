#pragma once

#include <QString>
#include <map>

// The variables of the running Oracle stand-in (scripts/oracle-standin): its port, server
// folder, log, TNS folder and service; empty when it is not running.
std::map<QString, QString> standInState();
