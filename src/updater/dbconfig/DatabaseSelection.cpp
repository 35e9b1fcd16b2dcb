#include "DatabaseSelection.h"

#include "HostConfiguration.h"
#include "platform/UserFolders.h"
#include "records/DTPRegistry.h"
#include "tns/DefaultTnsFile.h"
#include "tns/TNSApi.h"

#include <QDir>
#include <QFileInfo>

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
    const QString folder = QDir::toNativeSeparators(QFileInfo(fTnsFileName).path() + u'/');
    log(TOracleApi::isOracleHomeValid(folder) ? QStringLiteral("Oracle Home is Valid!")
                                              : QStringLiteral("Oracle Home is NOT Valid!"));
}

void TDatabaseSelection::useDefaultTnsFile()
{
    fTnsFileName = defaultTnsFileName();
    QDir().mkpath(QFileInfo(fTnsFileName).path());
    TDTPRegistry::setTnsNamesFilePath(fTnsFileName);
}

bool TDatabaseSelection::isInsideProfile(const QString& path)
{
    return path.contains(QDir::toNativeSeparators(QString::fromStdString(platform::profilePath())));
}

void TDatabaseSelection::readEntries(const QString& path)
{
    logOff();
    fEntries.clear();
    log(QStringLiteral("DecodeTNSFile"));
    fEntries = TTNSApi().DecodeTNSFile(path, QString());
    log(QStringLiteral("tnsEntries.Count = ") + QString::number(fEntries.size()));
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
