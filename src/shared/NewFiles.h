#pragma once

#include "FileCopy.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// QFile over the files of platform/NoLinkFiles.h, for folders other users can write. A file
// opened so has no name of its own in QFile: callers keep the path.

// Opens `file` for reading and writing on a new file named `prefix` followed by a unique part.
// The new file's path, or an empty one with the reason in `error`.
QString openUniqueFile(QFile& file, const QString& prefix, QString* error = nullptr);

// Opens `file` on the existing file at `path` only when it is a plain file with no other name
// (no link, junction or hard link); for reading and writing when `forWriting`.
bool openPlainFile(QFile& file, const QString& path, bool forWriting);

// Writes `bytes` to a new file beside `target` (see openUniqueFile), which then takes the
// target's place in one step (on the disk, OnDisk, as replaceFile). A link at the target is
// replaced, never written through (QSaveFile writes to what a link leads to). False, with the
// reason in `error`, when the file could not be written or put in place.
bool writeFileReplacing(const QString& target, const QByteArray& bytes, TDurability durability,
                        QString* error = nullptr);
