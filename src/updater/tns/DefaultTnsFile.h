#pragma once

#include <QString>

// The application's own TNSNAMES.ORA: "Imbriq S.A./Oracle/TNSNAMES.ORA" under the user's
// roaming application data folder. Neither the file nor its folders are created here.
QString defaultTnsFileName();
