#pragma once

#include <QString>

// The key under which the programs keep their settings, in the user's and the machine's store.
inline const QString registryKeyPath = QStringLiteral("\\Software\\Imbriq S.A.\\Imbriq ERP\\");
