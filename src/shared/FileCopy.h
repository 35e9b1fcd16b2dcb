#pragma once

#include <QString>

// Whether a copy must survive a power cut. Waiting for the disk costs milliseconds a file: a copy
// that is made again at every start (the version folder) need not wait.
enum class TDurability { OnDisk, Cached };

// Sees every byte a copy reads, in order, and decides whether the copy may take the target's
// place: a copy is checked over exactly the bytes it wrote, without a second read.
class TCopyCheck {
public:
    virtual ~TCopyCheck() = default;
    virtual void read(const char* data, qint64 size) = 0;
    // Once the whole source was read: false leaves the target as it was, with `reason` said.
    virtual bool accepts(QString& reason) = 0;
};

// Copies `source` over `target`. The copy is written beside the target and takes its place
// only when complete (and, OnDisk, on the disk), so a failed copy leaves the target as it was
// and a power cut leaves it as it was or complete (OnDisk). A copied program is made runnable
// where the system needs that. On failure the answer is false and `error` (when given) holds
// the reason. A `check`, when given, sees the bytes copied and may refuse them.
bool copyFileReplacing(const QString& source, const QString& target, QString* error = nullptr,
                       TDurability durability = TDurability::OnDisk, TCopyCheck* check = nullptr);

// Whether both files exist and hold the same bytes. Reads both only when their sizes agree; a
// file that cannot be read counts as different.
bool sameFileContents(const QString& first, const QString& second);

// Puts `temporary` in the place of `target` in one step, replacing it. The temporary file's
// bytes reach the disk before it takes the place, and the new name is on the disk when this
// returns: after a power cut `target` is the old file or the complete new one, never a cut one,
// and what is written after this returns can rely on it. On failure `temporary` is removed.
bool replaceFile(const QString& temporary, const QString& target, QString* error = nullptr);
