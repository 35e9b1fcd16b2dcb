#include "VoltariService.h"

#include "AgentClient.h"
#include "distribution/ArtefactPlaces.h"
#include "distribution/ClientRest.h"
#include "distribution/InstallationLock.h"
#include "distribution/RecipeSignature.h"
#include "distribution/VersionHousekeeping.h"
#include "distribution/VoltariSQLite.h"
#include "platform/Environment.h"
#include "records/SplashWindow.h"
#include "records/VoltariSettings.h"
#include "shared/ExecApp.h"
#include "shared/InstanceQueries.h"
#include "shared/LaunchIdentity.h"
#include "shared/RunLog.h"
#include "shared/UpdateAgentSetting.h"

#include <QCoreApplication>
#include <QDir>
#include <QScopeGuard>
#include <stdexcept>

namespace {

const QString produtoBrevant = QStringLiteral("BREVANT");
const QString localStoreFileName = QStringLiteral("Voltari.db3");
// The client's window is shown in its normal state.
constexpr quint8 normalWindow = 1;
// The tidying after a hand-over skips the store rather than wait long for another program.
constexpr std::chrono::milliseconds housekeepingStoreWait{250};

void splashLine(const QString& text)
{
    TfSplashWindow::ShowSplash(text, true, 0, 0);
}

// Picks the singular for exactly one: 1 gives "1 archivo", while 0 and 3 give "0 archivos" and "3
// archivos".
QString counted(int count, const QString& one, const QString& many)
{
    return QString::number(count) + u' ' + (count == 1 ? one : many);
}

} // namespace

TVoltariService::TVoltariService(const TAppInstances& instances, QObject* AOwner)
    : QObject(AOwner)
    , fInstances(instances)
{}

TVoltariService::~TVoltariService() = default;

TRetornoExecucao TVoltariService::updateRepository(const QString& aSchemaName)
{
    TRetornoExecucao result;
    if (isBrevantRunning(fInstances)) {
        return result.setMensagem(TTPExecucao::tpeEmExecucao);
    }
    TRunPhase schemaPhase(QStringLiteral("versión del esquema"));
    fConfigSchema = getConfiguracaoDoSchema();
    schemaPhase.finish();
    TRunLog::write(QStringLiteral("esquema %1: producto %2, versión %3, servicio %4")
                       .arg(aSchemaName, fConfigSchema.produto, fConfigSchema.productversion,
                            fConfigSchema.servicoappurl));
    TfSplashWindow::SetAppInfo(fConfigSchema.servicoappurl, fConfigSchema.productversion);
    if (const QString agent = updateAgentName(); !agent.isEmpty()) {
        return updateThroughAgent(agent, aSchemaName);
    }
    return layOutRelease(fConfigSchema, aSchemaName);
}

TRetornoExecucao TVoltariService::updateThroughAgent(const QString& agent,
                                                     const QString& aSchemaName)
{
    fUsesAgent = true;
    fLaidOutFileUris.clear();
    QString versionName;
    const TRetornoExecucao result = TAgentClient(agent).requestVersion(
        {fConfigSchema.produto, fConfigSchema.productversion, aSchemaName}, versionName);
    if (result.TipoExecucao() != TTPExecucao::tpeOk) {
        return result;
    }
    if (!TFileManager::isSafeVersionName(versionName)) {
        return TRetornoExecucao().setMensagem(
            TTPExecucao::tpeAgenteAusente,
            {QStringLiteral("respondió con una carpeta no válida: '%1'").arg(versionName)});
    }
    fFileManager.selectVersionPath(versionName);
    return result;
}

TRetornoExecucao TVoltariService::layOutRelease(const TConfig_Schema& aConfig,
                                                const QString& aSchemaName)
{
    TRetornoExecucao result;
    fConfigSchema = aConfig;
    TRunPhase recipePhase(QStringLiteral("receta"));
    TReceitaRestResult receita =
        getRemoteRecipe(fConfigSchema.produto, fConfigSchema.productversion);
    if (!receita.MensagemErroServidor.isEmpty()) {
        TRunLog::write(QStringLiteral("receta del servicio: ") + receita.MensagemErroServidor);
    }
    if (!receita.MensagemErroServidor.isEmpty() || receita.artefatos.isEmpty()) {
        splashLine(QStringLiteral("¡¡Imposible Bajar Recetas!!"));
        splashLine(QStringLiteral("buscando recetas locales..."));
        std::optional<TReceitaRestResult> local =
            getLocalRecipe(fConfigSchema.produto, fConfigSchema.productversion);
        if (!local) {
            // Why the service's recipe could not serve (no answer, a refused signature, an
            // unusable key) goes on the line after: the support person acts on it.
            const QString why = receita.MensagemErroServidor.isEmpty()
                                    ? QString()
                                    : QStringLiteral("\r\n") + receita.MensagemErroServidor;
            return result.setMensagem(
                TTPExecucao::tpeSemReceita,
                {produtoBrevant, aSchemaName,
                 QStringLiteral("No hay recetas Locales y en Solvane, para la versión: ") +
                     fConfigSchema.productversion + why});
        }
        receita = std::move(*local);
        TRunLog::write(receita.MensagemErroServidor.isEmpty()
                           ? QStringLiteral("receta tomada de la base local")
                           : QStringLiteral("receta de la base local rechazada: ") +
                                 receita.MensagemErroServidor);
    }
    recipePhase.finish();
    if (!receita.MensagemErroServidor.isEmpty()) {
        return result.setMensagem(TTPExecucao::tpeSemReceita,
                                  {produtoBrevant, aSchemaName, receita.MensagemErroServidor});
    }

    // The version name becomes a folder under "boot": one that would be "boot" itself, the
    // installation root or a folder elsewhere refuses the recipe before anything is written.
    if (!TFileManager::isSafeVersionName(receita.receita.versaoProduto)) {
        return result.setMensagem(
            TTPExecucao::tpeSemReceita,
            {produtoBrevant, aSchemaName,
             QStringLiteral("La receta trae un nombre de versión no válido: '") +
                 receita.receita.versaoProduto + QStringLiteral("'")});
    }
    // Another session of this user, or another user of a shared root, may be writing the same
    // repository and version folders: one program at a time, the others wait and then find the
    // files in place.
    const int waitSeconds = TVoltariSettings::installationWaitSeconds();
    bool saidWaiting = false;
    const TInstallationLock lock(fFileManager.bootPath(), std::chrono::seconds(waitSeconds), [&] {
        if (!saidWaiting) {
            splashLine(QStringLiteral("esperando a otro programa que actualiza esta "
                                      "instalación..."));
            saidWaiting = true;
        }
        QCoreApplication::processEvents();
    });
    if (!lock.held()) {
        return result.setMensagem(
            TTPExecucao::tpeInstalacaoOcupada,
            {QString::number((waitSeconds + 59) / 60), QDir::toNativeSeparators(lock.fileName())});
    }
    fFileManager.createRootVersionPath(receita.receita.versaoProduto);
    TRunPhase downloadPhase(QStringLiteral("descargas"));
    if (fetchArtefacts(receita, result)) {
        return result;
    }
    downloadPhase.finish();
    if (receita.artefatos.isEmpty()) {
        splashLine(QStringLiteral("¡¡Receta sin Artefactos!!"));
        return result.setMensagem(TTPExecucao::tpeSemArtefatos, {receita.toString()});
    }

    splashLine(QStringLiteral("expandiendo versión ") + receita.receita.produtoID +
               QStringLiteral(" ") + receita.receita.versaoProduto);
    TRunPhase versionPhase(QStringLiteral("carpeta de la versión"));
    const QList<TSQLArtefato> refused = makeVersion(receita);
    if (!refused.isEmpty()) {
        // The repository held other bytes than its companions said: those artefacts are
        // fetched from the service once more and copied again.
        TRunLog::write(QStringLiteral("%1 del repositorio no coinciden con la receta")
                           .arg(counted(static_cast<int>(refused.size()), QStringLiteral("archivo"),
                                        QStringLiteral("archivos"))));
        TReceitaRestResult again = receita;
        again.artefatos = refused;
        if (fetchArtefacts(again, result)) {
            return result;
        }
        const QList<TSQLArtefato> stillRefused = copyIntoVersion(refused);
        if (!stillRefused.isEmpty()) {
            QStringList failures;
            for (const TSQLArtefato& artefato : stillRefused) {
                failures.append(QStringLiteral("  ") + artefato.nome +
                                QStringLiteral(" *SHA1 ERROR!"));
            }
            return corrupted(failures, result);
        }
    }
    versionPhase.finish();
    if (receita.receita.produtoID.isEmpty()) {
        return result.setMensagem(TTPExecucao::tpeSemReceita,
                                  {fConfigSchema.produto, aSchemaName, QString()});
    }
    // Marked as used before the lock goes: another program's housekeeping, which may run while
    // this client starts, keeps the folder just laid out.
    TVersionHousekeeping(fFileManager, TVoltariSettings::versionsToKeep())
        .markUsed(fFileManager.versionPath());
    return result.setMensagem(TTPExecucao::tpeOk);
}

QString TVoltariService::ExecuteBrevant(const QString& AParams)
{
    const QString versionPath = fFileManager.versionPath();
    TExecApp runner(this);
    // A child process inherits the PATH and the current folder, so both are set before the client
    // is started. They stay changed in this process afterwards.
    prependToPath(versionPath);
    QDir::setCurrent(versionPath);
    runner.ExecAndWaitUntilShow(versionPath + brevantExeName, AParams, normalWindow);
    return runner.AppErrors();
}

void TVoltariService::cleanUpInstallation()
{
    if (fUsesAgent) {
        // The agent tidies the installation after each version it lays out.
        return;
    }
    try {
        const TInstallationLock lock(fFileManager.bootPath(), housekeepingStoreWait, [] {});
        if (!lock.held()) {
            splashLine(QStringLiteral("limpieza no realizada: otro programa actualiza esta "
                                      "instalación"));
            return;
        }
        const TVersionHousekeeping housekeeping(fFileManager, TVoltariSettings::versionsToKeep());
        housekeeping.markUsed(fFileManager.versionPath());
        TVoltariSQLite store(nullptr, fFileManager.sharedPath() + localStoreFileName,
                             housekeepingStoreWait);
        // The store stays locked for writing while housekeeping decides and removes: no other
        // program can store a recipe whose files it would take for unlisted meanwhile.
        TVersionHousekeeping::Outcome removed;
        store.inTransaction([&] {
            removed = housekeeping.run(fFileManager.versionPath(), store, fLaidOutFileUris);
        });
        splashLine(QStringLiteral("limpieza: %1 y %2 eliminados")
                       .arg(counted(removed.versions, QStringLiteral("versión"),
                                    QStringLiteral("versiones")),
                            counted(removed.files, QStringLiteral("archivo"),
                                    QStringLiteral("archivos"))));
    } catch (const std::exception& error) {
        splashLine(QStringLiteral("limpieza no realizada: ") + QString::fromUtf8(error.what()));
    }
}

bool TVoltariService::ExecuteSolvaneBootStrap(const QStringList& AParams)
{
    // The launcher is started directly with an argument list: the schema in the parameters
    // comes from outside and must never reach a command interpreter. The launcher itself waits
    // for this updater to leave.
    QDir::setCurrent(fFileManager.rootPath());
    try {
        // The launcher hands its environment to the next updater, which needs the Oracle
        // password and the proxy where they were given there.
        TExecApp runner;
        runner.startsOwnProgram();
        // The answer tells just whether the start raised an exception; the launcher's own result
        // is not awaited.
        runner.Exec(fFileManager.rootPath() + launcherExeName, AParams);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

QString TVoltariService::getVersionDatabase()
{
    return fOracleApi.getSOLVANE_CONFIGSCHEMA(fOracleConfig.schema);
}

QString TVoltariService::getRootPath() const
{
    return fFileManager.rootPath();
}

TConfig_Schema TVoltariService::getConfiguracaoDoSchema()
{
    splashLine(QStringLiteral("buscando ingresos en oracle"));
    return fOracleApi.getVersionOnDatabase(fOracleConfig);
}

QString TVoltariService::getInfoUpdate()
{
    return QStringLiteral("Info da versón...");
}

void TVoltariService::trocaOracleDatabase()
{
    // Uses the database name now in the record, so the caller changes the record first and then
    // calls this.
    fOracleApi.logOn(fOracleConfig.logonDatabase);
}

bool TVoltariService::fetchArtefacts(const TReceitaRestResult& aReceita, TRetornoExecucao& result)
{
    const TDownloadOutcome downloaded = getRestClient().downloadFileThread(aReceita, fFileManager);
    // A full disk is tested before the failures, so when both are reported the user is told about
    // the space and not about corrupted files.
    if (downloaded.diskFull) {
        splashLine(QStringLiteral("¡¡Disco lleno!!"));
        result.setMensagem(TTPExecucao::tpeSemEspacio,
                           {QDir::toNativeSeparators(fFileManager.repositoryPath())});
        return true;
    }
    if (!downloaded.failures.isEmpty()) {
        corrupted(downloaded.failures, result);
        return true;
    }
    return false;
}

// Joins the failures into one message value, each followed by a line break, and returns the result
// it was given so that callers can return it directly.
TRetornoExecucao& TVoltariService::corrupted(const QStringList& failures, TRetornoExecucao& result)
{
    splashLine(QStringLiteral("¡¡Archivos Corrompidos!!"));
    QString lines;
    for (const QString& failure : failures) {
        lines += failure + QStringLiteral("\r\n");
    }
    return result.setMensagem(TTPExecucao::tpeCorrompido, {lines});
}

// Returns the artefacts whose copy was refused. One that may not be placed, or that the repository
// does not hold, is left out of the copy and does not appear in that list.
QList<TSQLArtefato> TVoltariService::makeVersion(const TReceitaRestResult& aReceita)
{
    fLaidOutFileUris.clear();
    // A name from outside never places a file outside the version folder, nor over another
    // artefact's.
    const std::vector<bool> placeable = placeableArtefacts(aReceita.artefatos);
    QList<TSQLArtefato> present;
    for (qsizetype i = 0; i < aReceita.artefatos.size(); ++i) {
        const TSQLArtefato& artefato = aReceita.artefatos[i];
        // Recorded ahead of the test, so the list covers the whole recipe, including artefacts
        // that are not copied. The later tidying receives this list, and clearing it first keeps
        // an earlier recipe's files out of it.
        fLaidOutFileUris.append(artefato.fileUri);
        if (placeable[static_cast<std::size_t>(i)] &&
            fFileManager.repositoryFileExists(artefato.fileUri)) {
            present.append(artefato);
        }
    }
    return copyIntoVersion(present);
}

QList<TSQLArtefato> TVoltariService::copyIntoVersion(const QList<TSQLArtefato>& artefatos)
{
    QList<TSQLArtefato> refused;
    for (const TSQLArtefato& artefato : artefatos) {
        QString source = artefato.fileUri;
        QString target = TFileManager::versionFileName(artefato.nome, artefato.extensao);
        // A refusal does not stop the loop: the remaining artefacts are still copied, and the
        // caller gets the full list to fetch again in one go.
        if (!fFileManager.copyFileToVersion(source, target, artefato)) {
            refused.append(artefato);
        }
    }
    return refused;
}

TClientRest& TVoltariService::getRestClient()
{
    // A new client is made on each call because the service address may differ from one selection
    // to the next. The reference returned earlier ends with it, so callers use it at once and do
    // not keep it.
    fresClient.reset();
    fresClient = std::make_unique<TClientRest>(fConfigSchema.servicoappurl);
    return *fresClient;
}

TVoltariSQLite& TVoltariService::getLocalStore()
{
    // Opened on first need and kept until releaseLocalStore(), which also ends the reference given
    // out here. A later call opens the store again.
    if (!fsqLite) {
        fsqLite =
            std::make_unique<TVoltariSQLite>(this, fFileManager.sharedPath() + localStoreFileName);
    }
    return *fsqLite;
}

void TVoltariService::releaseLocalStore()
{
    fsqLite.reset();
}

std::optional<TReceitaRestResult> TVoltariService::getLocalRecipe(const QString& aProduto,
                                                                  const QString& aVersion)
{
    std::optional<TReceitaRestResult> stored;
    {
        // The guard closes the store when this block ends, even if the read raises an exception.
        // The signature check below therefore works on the copy in memory with the file already
        // released.
        const auto release = qScopeGuard([this] { releaseLocalStore(); });
        stored = getLocalStore().getReceitaFromSQLite(aProduto, aVersion);
    }
    const TRecipeSignature signature = TRecipeSignature::fromSettings();
    // Nothing stored passes through as no recipe. A stored one is returned as it is when no
    // signature is required; otherwise the signature reader decides what comes back.
    if (!stored || !signature.isRequired()) {
        return stored;
    }
    // The artefact rows are only a copy: the recipe is the stored body its signature vouches for.
    return signature.readStored(*stored, aProduto, aVersion);
}

TReceitaRestResult TVoltariService::getRemoteRecipe(const QString& aProduto,
                                                    const QString& aVersion)
{
    splashLine(QStringLiteral("buscando recetas en el solvane para: ") + aProduto);
    TReceitaRestResult receita = getRestClient().getReceita(aProduto, aVersion);
    // What goes into the store is what a later run may fall back on, so an error, an empty list or
    // an unusable version name is not saved. The recipe is still returned, and the caller judges
    // it.
    if (receita.MensagemErroServidor.isEmpty() && !receita.artefatos.isEmpty() &&
        TFileManager::isSafeVersionName(receita.receita.versaoProduto)) {
        splashLine(QStringLiteral("guardando recetas en base local"));
        // The store holds its file locked once it has written: let it go at once, so that a
        // later reader (the host configuration of the next selection) can open it.
        const auto release = qScopeGuard([this] { releaseLocalStore(); });
        getLocalStore().AddReceita(receita);
    }
    return receita;
}

// Puts the folder first so that it is searched before the other entries. When its text is already
// in PATH nothing changes, which keeps repeated starts from making the variable longer.
void prependToPath(const QString& folder)
{
    const QString path = qEnvironmentVariable("PATH");
    if (!path.contains(folder)) {
        platform::setEnvironmentVariable("PATH",
                                         (folder + QDir::listSeparator() + path).toStdString());
    }
}
