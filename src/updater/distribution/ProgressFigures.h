#pragma once

#include <QtGlobal>
#include <climits>
#include <cmath>

// The figures of the download progress lines on the splash.

// Rounds halves to even, as every figure of a progress line does.
inline qint64 progressRounded(double value)
{
    return static_cast<qint64>(std::nearbyint(value));
}

inline qint64 megabytes(qint64 bytes)
{
    return progressRounded(static_cast<double>(bytes) / 1024.0 / 1024.0);
}

// A byte count as the splash's progress bar takes it.
inline int barValue(qint64 value)
{
    return static_cast<int>(qMin<qint64>(value, INT_MAX));
}
