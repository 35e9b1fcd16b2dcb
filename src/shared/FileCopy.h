#pragma once

#include <QString>

// Copies `source` over `target`. The copy is written beside the target and takes its place
// only when complete and on the disk, so a failed copy or a power cut leaves the target as it
// was or complete. A copied program is made runnable where the system needs that. On failure
// the answer is false and `error` (when given) holds the reason.
bool copyFileReplacing(const QString& source, const QString& target, QString* error = nullptr);

// Puts `temporary` in the place of `target` in one step, replacing it. The temporary file's
// bytes reach the disk before it takes the place, and the new name is on the disk when this
// returns: after a power cut `target` is the old file or the complete new one, never a cut one,
// and what is written after this returns can rely on it. On failure `temporary` is removed.
bool replaceFile(const QString& temporary, const QString& target, QString* error = nullptr);
