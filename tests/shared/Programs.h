#pragma once

#include <QString>

// The programs the shared module's tests start.
inline QString probeProgram()
{
    return QStringLiteral(VOLTARI_PROBE_PATH);
}

inline QString standinClientProgram()
{
    return QStringLiteral(VOLTARI_STANDIN_PATH);
}
