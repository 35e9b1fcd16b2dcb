#pragma once

#include "OracleApi.h"
#include "records/OracleConnection.h"
#include "records/TNSEntry.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TOracleSession;

// What the selection raises when it cannot even be prepared.
inline const QString damagedTnsFile = QStringLiteral("Archivo TNSNAMES.ORA dañado o corrompido.");

// The choice of database and schema without a window: the TNS names file in use and its
// entries, the logon to an entry with the system's account, the ERP schemas and a schema's
// version, and the host configuration of the pair. The selection dialog shows it to the user; an
// unattended prefetch makes it with the names of its command line.
class TDatabaseSelection final {
public:
    // Receives the lines that tell, step by step, where the selection found what it uses.
    using Log = std::function<void(const QString& line)>;

    explicit TDatabaseSelection(Log log = {});
    ~TDatabaseSelection();
    Q_DISABLE_COPY_MOVE(TDatabaseSelection)

    // Settles the TNS names file in use: the remembered one, else the default one, which is
    // remembered from now on; then points the Oracle client at the file's folder.
    void prepare();
    // Makes the default file (its folder made) the one in use and remembered.
    void useDefaultTnsFile();
    const QString& tnsFileName() const { return fTnsFileName; }

    // The application reads only TNS names files inside the user's own folders: the profile,
    // and the roaming and local application data folders, which a terminal server may keep
    // elsewhere (a share of their own).
    static bool isInsideProfile(const QString& path);

    enum class PathStyle { Windows, Posix };
    // Whether `path` names `folder` itself or a file below it, after "." and ".." are resolved:
    // a prefix of whole folder names, not of text. Windows paths take either separator and
    // ignore letter case. An empty folder holds nothing.
    static bool isInsideFolder(const QString& path, const QString& folder, PathStyle style);
    // Logs off and reads the entries of a TNS names file, which becomes the file in use. A file
    // that ends inside an entry raises ETNSFileError and leaves no entries.
    void readEntries(const QString& path);
    const QList<TTNSEntry>& entries() const { return fEntries; }
    // The position of the entry named `netServiceName`, letter case ignored (of names that differ
    // only in case, the later one); -1 when there is none.
    int entryIndex(const QString& netServiceName) const;

    // Logs on to the entry, leaving any earlier logon first; the database's text when the logon
    // is refused.
    std::optional<QString> logOn(int entry);
    void logOff();
    // The host of the entry logged on to last, for which "the same host as the TNS entry"
    // stands.
    const QString& tnsHost() const { return fTnsHost; }

    // The ERP schemas of the database logged on to, sorted; empty while not logged on. Raises
    // EOracleError.
    QStringList schemas();
    // The schema's configuration version; baseConErrores when it cannot be read.
    QString schemaVersion(const QString& schema);
    // The host configuration of the net service name and schema: the stored one, else a new
    // one with the default address; tpTNS takes the host of the entry logged on to.
    TSQLOracleConnection hostConfiguration(const QString& logonDatabase,
                                           const QString& schema) const;
    // The session logged on to, for whoever goes on with the chosen database.
    std::shared_ptr<TOracleSession> session() const;

    // Remembers the choice for the next selection.
    static void remember(const QString& logonDatabase, const QString& schema);

private:
    void log(const QString& line) const;

    Log fLog;
    TOracleApi fOracleApi;
    QString fTnsFileName;
    QList<TTNSEntry> fEntries;
    QString fTnsHost;
};
