#pragma once

#include <QString>

// The updater program run as the machine's update agent (`Voltari.bootstrap.exe --agent`), by
// the system's service account that alone writes the installation: listens on the socket the
// system hands over (socket activation, where it then ends after a while without requests) or
// on the one "AgenteActualizacion" names, and lays out the versions the programs of the
// installation's users ask for, with the settings of the machine's store. After each version it
// renews the updater in boot/shared and tidies the installation. Answers the exit code.
int runUpdateAgent(const QString& executable);
