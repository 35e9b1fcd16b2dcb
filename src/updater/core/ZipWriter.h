#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

// A zip file written in one go: entries are collected, then close() writes them (deflated) to a
// temporary file beside the target and puts it in place, so a zip that is there is whole.
class TZipWriter final {
public:
    explicit TZipWriter(QString path);
    ~TZipWriter();
    TZipWriter(const TZipWriter&) = delete;
    TZipWriter& operator=(const TZipWriter&) = delete;

    // `name` uses "/" between folders.
    void add(const QString& name, QByteArray content);
    // Raises std::runtime_error with the system's reason when the zip cannot be written.
    void close();

private:
    QString fPath;
    std::vector<std::pair<QString, QByteArray>> fEntries;
};
