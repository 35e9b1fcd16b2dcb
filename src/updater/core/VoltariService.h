#pragma once

#include "RetornoExecucao.h"
#include "dbconfig/OracleApi.h"
#include "distribution/ConfigSchema.h"
#include "distribution/FileManager.h"
#include "distribution/ReceitaRestResult.h"
#include "records/OracleConnection.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class TAppInstances;
class TClientRest;
class TVoltariSQLite;

// Turns a chosen schema into a filled version folder and starts the ERP client from it: reads
// the schema's product version, fetches that version's recipe from the update service (kept in
// the local store for the days the service cannot be reached), brings the artefacts into the
// repository and copies them into the version folder.
class TVoltariService final : public QObject {
    Q_OBJECT

public:
    // `instances` is the registry in which a running ERP client is seen; it must outlive the
    // service. The installation folders come from "VOLTARI_PATH".
    explicit TVoltariService(const TAppInstances& instances, QObject* AOwner = nullptr);
    ~TVoltariService() override;

    // One update run. Errors of the database, the store and the file system are raised. Where
    // the installation belongs to an update agent, the agent is asked for the version folder.
    TRetornoExecucao updateRepository(const QString& aSchemaName);
    // The part of an update run after the schema was read: the recipe of the configuration's
    // version, the downloads and the version folder, under the installation lock. The update
    // agent runs it for the programs that ask it.
    TRetornoExecucao layOutRelease(const TConfig_Schema& aConfig, const QString& aSchemaName);

    // Starts the client of the last laid-out version with the parameters (split as a command
    // line) and waits for its window: empty on success, else "TimeOut" or "ExitCode = N".
    QString ExecuteBrevant(const QString& AParams);
    // After the client of the last laid-out version showed its window: marks that version
    // folder used and removes the older version folders, recipes and repository files the
    // installation no longer needs (TVersionHousekeeping), saying on the splash what went or
    // why nothing could. Never raises: the client runs already.
    void cleanUpInstallation();
    // Starts the launcher of the installation with exactly these arguments and returns at once;
    // false when it could not be started.
    bool ExecuteSolvaneBootStrap(const QStringList& AParams);

    QString getVersionDatabase();
    QString getRootPath() const;
    TConfig_Schema getConfiguracaoDoSchema();
    static QString getInfoUpdate();
    void trocaOracleDatabase();
    // Copies the recipe's artefacts that the repository holds into the version folder. Those
    // whose bytes are not the recipe's are not copied: they are returned, in recipe order, and
    // their repository files lose their companions.
    QList<TSQLArtefato> makeVersion(const TReceitaRestResult& aReceita);

    TOracleApi& OracleApi() { return fOracleApi; }
    TSQLOracleConnection& OracleConfig() { return fOracleConfig; }
    const TFileManager& fileManager() const { return fFileManager; }

private:
    TRetornoExecucao updateThroughAgent(const QString& agent, const QString& aSchemaName);
    TClientRest& getRestClient();
    TVoltariSQLite& getLocalStore();
    void releaseLocalStore();
    // The stored recipe, nothing when there is none; where recipes are signed, one whose
    // stored signature does not hold comes with only the reason.
    std::optional<TReceitaRestResult> getLocalRecipe(const QString& aProduto,
                                                     const QString& aVersion);
    TReceitaRestResult getRemoteRecipe(const QString& aProduto, const QString& aVersion);
    // Brings the recipe's artefacts into the repository; true when that failed, with `result`
    // saying why.
    bool fetchArtefacts(const TReceitaRestResult& aReceita, TRetornoExecucao& result);
    static TRetornoExecucao& corrupted(const QStringList& failures, TRetornoExecucao& result);
    // Copies the artefacts into the version folder; answers those whose bytes were refused.
    QList<TSQLArtefato> copyIntoVersion(const QList<TSQLArtefato>& artefatos);

    const TAppInstances& fInstances;
    TOracleApi fOracleApi;
    std::unique_ptr<TVoltariSQLite> fsqLite;
    std::unique_ptr<TClientRest> fresClient;
    TFileManager fFileManager;
    TConfig_Schema fConfigSchema;
    TSQLOracleConnection fOracleConfig;
    // The fileUris of the recipe last laid out in the version folder.
    QStringList fLaidOutFileUris;
    // The version folder came from the installation's update agent.
    bool fUsesAgent = false;
};

// Puts `folder` at the front of this process's PATH, and so of every program it starts, unless
// PATH already contains it.
void prependToPath(const QString& folder);
