#pragma once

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
