#pragma once

#include <QByteArray>
#include <QString>

// Files a Qt test prepares and inspects.

// Writes `content` to `path`, making its folder; fails the running test when it cannot.
void writeTestFile(const QString& path, const QByteArray& content);

// The file's bytes, or "<missing>" when it cannot be read.
QByteArray readTestFile(const QString& path);
