#pragma once

#include <QString>

// Copies `source` over `target`. The copy is written beside the target and takes its place
// only when complete, so a failed copy leaves the target as it was. A copied program is made
// runnable where the system needs that. On failure the answer is false and `error` (when
// given) holds the reason.
bool copyFileReplacing(const QString& source, const QString& target, QString* error = nullptr);

// Puts `temporary` in the place of `target` in one step, replacing it.
bool replaceFile(const QString& temporary, const QString& target, QString* error = nullptr);
