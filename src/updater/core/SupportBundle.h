#pragma once

#include <QString>

class TFileManager;

// The support bundle: one zip with what support needs to understand an installation without
// sitting at the workstation: the run logs, the settings in effect (no password, the proxy's
// password masked), the local store's tables (recipes and host configurations), the repository
// with each file's SHA-1 and the state of its companion, the version folders' files, the
// TNSNAMES.ORA in use, and the system's and Qt's versions.
class TSupportBundle final {
public:
    TSupportBundle() = delete;

    // A name in the user's home folder: voltari-soporte-<yyyyMMdd-HHmmss>.zip.
    static QString defaultFileName();

    // Writes the bundle of the installation `files` belongs to. Raises std::runtime_error with
    // a Spanish text when the zip cannot be written; what cannot be read goes into the bundle
    // as a line saying so.
    static void write(const QString& zipPath, const TFileManager& files);
};
