#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// Whole text files as the TNS readers and writer see them.

// The file's text in the encoding of its byte-order mark, else in the system's ANSI code page,
// without any mark at its start
// (UTF-8 outside Windows). A file that cannot be read raises std::runtime_error.
QString readTextFile(const QString& fileName);

// The lines of a text, broken at CR LF, CR or LF; a break at the very end adds no empty line.
QList<QStringView> splitLines(QStringView text);

// Replaces the file with the text in the system's ANSI code page, without a byte-order mark.
// A failed write raises std::runtime_error with the system's message.
void writeAnsiTextFile(const QString& fileName, const QString& text);
