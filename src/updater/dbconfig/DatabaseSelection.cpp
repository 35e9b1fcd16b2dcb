/*
 * Settles which TNS names file is in use, keeps its decoded entries, and passes logons and
 * catalogue reads to one TOracleApi. The usual path is prepare, then readEntries with a path, then
 * logOn with an index into the entries; schemas, schemaVersion and session work on that logon.
 * logOn also puts the entry's host in fTnsHost, which hostConfiguration hands on, so a
 * configuration read before a logon gets an empty or an earlier host. The file path and the final
 * choice are kept through TDTPRegistry.
 */
#include "DatabaseSelection.h"

#include "HostConfiguration.h"
#include "platform/UserFolders.h"
#include "records/DTPRegistry.h"
#include "tns/DefaultTnsFile.h"
#include "tns/TNSApi.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The path with "/" between its names, without "." and "..": what the system opens for it. On
// Windows a backslash separates names too, and two leading separators name a network share;
// elsewhere a backslash is part of a name.
QString resolvedPath(QString path, TDatabaseSelection::PathStyle style)
{
    const bool windows = style == TDatabaseSelection::PathStyle::Windows;
    if (windows) {
        path.replace(u'\\', u'/');
    }
    QString start;
    if (windows && path.startsWith(QStringLiteral("//"))) {
        start = QStringLiteral("//");
    } else if (path.startsWith(u'/')) {
        start = QStringLiteral("/");
    }
    QStringList names;
    // Empty parts are skipped, so doubled and trailing separators vanish: in Windows style
    // "C:\Users\ana\..\bob\" becomes "C:/Users/bob".
    for (const QString& name : path.split(u'/', Qt::SkipEmptyParts)) {
        if (name == u'.') {
            continue;
        }
        // Nothing climbs above a drive or the root.
        const bool atDrive = windows && names.size() == 1 && names.first().endsWith(u':');
        // A ".." takes away the name before it, unless that is itself a ".." that was kept: the
        // relative "a/../../b" gives "../b".
        if (name == QStringLiteral("..") && !names.isEmpty() && names.last() != name) {
            if (!atDrive) {
                names.removeLast();
            }
            continue;
        }
        // With a root in front and no name left to take away, ".." is dropped: "/../etc" becomes
        // "/etc".
        if (name == QStringLiteral("..") && !start.isEmpty()) {
            continue;
        }
        names.append(name);
    }
    return start + names.join(u'/');
}

} // namespace

TDatabaseSelection::TDatabaseSelection(Log log)
    : fLog(std::move(log))
{}

TDatabaseSelection::~TDatabaseSelection() = default;

void TDatabaseSelection::prepare()
{
    fTnsFileName = TDTPRegistry::getTnsNamesFilePath();
    if (!fTnsFileName.isEmpty()) {
        log(QStringLiteral("tnsFileName=") + fTnsFileName);
    } else {
        useDefaultTnsFile();
        log(QStringLiteral("First Time User tnsFileName Set To=") + fTnsFileName);
    }
    // The call below does more than test: when the folder exists it also sets TNS_ADMIN and
    // ORACLE_HOME for the process, so the file name has to be settled first.
    const QString folder = QDir::toNativeSeparators(QFileInfo(fTnsFileName).path() + u'/');
    log(TOracleApi::isOracleHomeValid(folder) ? QStringLiteral("Oracle Home is Valid!")
                                              : QStringLiteral("Oracle Home is NOT Valid!"));
}

// Only the file name changes here; fEntries still holds what readEntries decoded last.
void TDatabaseSelection::useDefaultTnsFile()
{
    fTnsFileName = defaultTnsFileName();
    QDir().mkpath(QFileInfo(fTnsFileName).path());
    TDTPRegistry::setTnsNamesFilePath(fTnsFileName);
}

bool TDatabaseSelection::isInsideProfile(const QString& path)
{
#ifdef _WIN32
    constexpr PathStyle style = PathStyle::Windows;
#else
    constexpr PathStyle style = PathStyle::Posix;
#endif
    for (const std::string& folder :
         {platform::profilePath(), platform::roamingDataPath(), platform::localDataPath()}) {
        if (isInsideFolder(path, QString::fromStdString(folder), style)) {
            return true;
        }
    }
    return false;
}

bool TDatabaseSelection::isInsideFolder(const QString& path, const QString& folder, PathStyle style)
{
    if (folder.isEmpty() || path.isEmpty()) {
        return false;
    }
    const QString inner = resolvedPath(path, style);
    QString outer = resolvedPath(folder, style);
    const Qt::CaseSensitivity letterCase =
        style == PathStyle::Windows ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (inner.compare(outer, letterCase) == 0) {
        return true;
    }
    // The closing separator makes the prefix end at a whole name: "/home/ana" holds "/home/ana/x"
    // but not "/home/anabel/x". The root "/" already ends in one and must not get a second.
    if (!outer.endsWith(u'/')) {
        outer.append(u'/');
    }
    return inner.startsWith(outer, letterCase);
}

void TDatabaseSelection::readEntries(const QString& path)
{
    logOff();
    fEntries.clear();
    log(QStringLiteral("DecodeTNSFile"));
    fEntries = TTNSApi().DecodeTNSFile(path, QString());
    log(QStringLiteral("tnsEntries.Count = ") + QString::number(fEntries.size()));
    // Reached only when decoding succeeded: after an error the name is still that of the earlier
    // file, while the entries are empty.
    fTnsFileName = path;
}

int TDatabaseSelection::entryIndex(const QString& netServiceName) const
{
    int found = -1;
    for (qsizetype i = 0; i < fEntries.size(); ++i) {
        if (fEntries[i].description.compare(netServiceName, Qt::CaseInsensitive) == 0) {
            found = static_cast<int>(i);
        }
    }
    return found;
}

// The index must lie within entries(), so a caller has to sort out the -1 of entryIndex first. The
// host is taken before the attempt and therefore changes even when the logon is refused.
std::optional<QString> TDatabaseSelection::logOn(int entry)
{
    const TTNSEntry& chosen = fEntries.at(entry);
    fTnsHost = chosen.Host;
    return fOracleApi.tryLogOn(chosen.value);
}

void TDatabaseSelection::logOff()
{
    fOracleApi.logOff();
}

QStringList TDatabaseSelection::schemas()
{
    return fOracleApi.getListSchemas();
}

QString TDatabaseSelection::schemaVersion(const QString& schema)
{
    return fOracleApi.getSOLVANE_CONFIGSCHEMA(schema);
}

TSQLOracleConnection TDatabaseSelection::hostConfiguration(const QString& logonDatabase,
                                                           const QString& schema) const
{
    TSQLOracleConnection pair;
    pair.logonDatabase = logonDatabase;
    pair.schema = schema;
    return THostConfiguration::load(pair, fTnsHost);
}

// The caller shares the very session used here, so a later logOff or readEntries on this object
// ends the logon for both.
std::shared_ptr<TOracleSession> TDatabaseSelection::session() const
{
    return fOracleApi.oracleSession();
}

void TDatabaseSelection::remember(const QString& logonDatabase, const QString& schema)
{
    TDTPRegistry::setDatabaseConection(logonDatabase);
    TDTPRegistry::setBaseDados(schema);
}

void TDatabaseSelection::log(const QString& line) const
{
    if (fLog) {
        fLog(line);
    }
}
