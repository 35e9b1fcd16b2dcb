#include "Prefetch.h"

#include "VoltariManager.h"
#include "dbconfig/DatabaseSelection.h"
#include "distribution/FileManager.h"
#include "shared/HandlerGuard.h"
#include "shared/InstanceQueries.h"
#include "shared/LaunchIdentity.h"
#include "shared/RunLog.h"
#include "tns/TNSApi.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

void say(const QString& line)
{
    TRunLog::write(line);
}

TExitCode exitCodeOf(TTPExecucao outcome)
{
    switch (outcome) {
    case TTPExecucao::tpeOk:
    case TTPExecucao::tpeReloadApp:
        return TExitCode::ok;
    case TTPExecucao::tpeEmExecucao:
        return TExitCode::clientRunning;
    case TTPExecucao::tpeSemReceita:
        return TExitCode::noRecipe;
    case TTPExecucao::tpeCorrompido:
        return TExitCode::damagedDownloads;
    case TTPExecucao::tpeSemEspacio:
        return TExitCode::diskFull;
    case TTPExecucao::tpeInstalacaoOcupada:
        return TExitCode::updaterRunning;
    case TTPExecucao::tpeAgenteAusente:
        return TExitCode::updateAgentUnavailable;
    case TTPExecucao::tpeFalhaAgente:
        return TExitCode::unhandledError;
    case TTPExecucao::tpeSemConexao:
    case TTPExecucao::tpeSemArtefatos:
    case TTPExecucao::tpeModoLocal:
        break;
    }
    return TExitCode::otherFailure;
}

} // namespace

TPrefetch::TPrefetch(TCommandLine commandLine, TAppInstances& instances, QString executable)
    : fCommandLine(std::move(commandLine))
    , fInstances(instances)
    , fExecutable(std::move(executable))
{}

int TPrefetch::run()
{
    return endPrefetch(prefetch());
}

TExitCode TPrefetch::prefetch()
{
    if (const std::optional<TExitCode> refused = readParameters()) {
        return *refused;
    }
    // Whatever runs keeps running as it is: the prefetch leaves before it touches anything.
    if (!fInstances.CheckInstanceQuietly(1)) {
        if (isUpdaterRunning(fInstances)) {
            return TExitCode::updaterRunning;
        }
        say(TRetornoExecucao().setMensagem(TTPExecucao::tpeEmExecucao).Mensagem());
        return TExitCode::clientRunning;
    }
    try {
        return update();
    } catch (...) {
        say(QStringLiteral("Error: ") + errorMessage(std::current_exception()));
        return TExitCode::unhandledError;
    }
}

std::optional<TExitCode> TPrefetch::readParameters()
{
    for (const auto& [name, value] :
         {std::pair{logonDatabaseParam, &fLogonDatabase}, std::pair{schemaParam, &fSchema}}) {
        if (!fCommandLine.paramValue(name, *value) || value->isEmpty()) {
            say(QStringLiteral("Falta el parámetro %1=NOMBRE.").arg(name));
            return TExitCode::badParameters;
        }
    }
    if (!TOracleApi::isUnquotedIdentifier(fSchema)) {
        say(QStringLiteral("El esquema \"%1\" no es un nombre de esquema válido.").arg(fSchema));
        return TExitCode::badParameters;
    }
    return std::nullopt;
}

TExitCode TPrefetch::update()
{
    TDatabaseSelection selection;
    const std::optional<TSQLOracleConnection> chosen = choose(selection);
    if (!chosen) {
        return TExitCode::databaseUnreadable;
    }
    TVoltariManager manager(fCommandLine, fInstances);
    const TRetornoExecucao r = manager.updateUnattended(*chosen, selection.session());
    TTPExecucao outcome = r.TipoExecucao();
    const TFileManager& files = manager.service().fileManager();
    // A new updater in the repository is what tpeReloadApp stands for; the update run itself
    // does not tell it, and a prefetch never restarts.
    if (outcome == TTPExecucao::tpeOk && newUpdaterArrived(files.repositoryPath())) {
        outcome = TTPExecucao::tpeReloadApp;
    }
    switch (outcome) {
    case TTPExecucao::tpeReloadApp:
        say(QStringLiteral("Hay un actualizador nuevo en el repositorio: Brevant.exe lo usará "
                           "desde su próximo inicio."));
        [[fallthrough]];
    case TTPExecucao::tpeOk:
        say(QStringLiteral("Versión lista en %1").arg(files.versionPath()));
        break;
    default:
        // The outcome's message is already in the run log's line of the result.
        break;
    }
    return exitCodeOf(outcome);
}

std::optional<TSQLOracleConnection> TPrefetch::choose(TDatabaseSelection& selection)
{
    say(QStringLiteral("buscando la base de datos %1").arg(fLogonDatabase));
    selection.prepare();
    const QString tnsFile = selection.tnsFileName();
    if (!TDatabaseSelection::isInsideProfile(tnsFile)) {
        say(QStringLiteral("El archivo TNSNAMES.ORA en uso (%1) no está en la carpeta del usuario.")
                .arg(tnsFile));
        return std::nullopt;
    }
    try {
        selection.readEntries(tnsFile);
    } catch (const ETNSFileError&) {
        say(damagedTnsFile + QStringLiteral(" (%1)").arg(tnsFile));
        return std::nullopt;
    }
    const int entry = selection.entryIndex(fLogonDatabase);
    if (entry < 0) {
        say(QStringLiteral("La base de datos \"%1\" no figura en el archivo TNSNAMES.ORA (%2).")
                .arg(fLogonDatabase, tnsFile));
        return std::nullopt;
    }
    if (const std::optional<QString> refused = selection.logOn(entry)) {
        say(QStringLiteral("No se pudo conectar a la base de datos \"%1\": %2")
                .arg(fLogonDatabase, *refused));
        return std::nullopt;
    }
    QStringList schemas;
    try {
        schemas = selection.schemas();
    } catch (const EOracleError& error) {
        say(QStringLiteral("No se pudo leer la lista de esquemas de la base de datos \"%1\": %2")
                .arg(fLogonDatabase, QString::fromUtf8(error.what())));
        return std::nullopt;
    }
    // A name typed on a command line may differ in letter case from the list's, which is used.
    const auto listed = std::find_if(schemas.cbegin(), schemas.cend(), [this](const QString& name) {
        return name.compare(fSchema, Qt::CaseInsensitive) == 0;
    });
    if (listed == schemas.cend()) {
        say(QStringLiteral("El esquema \"%1\" no es un esquema del ERP en la base de datos "
                           "\"%2\".")
                .arg(fSchema, fLogonDatabase));
        return std::nullopt;
    }
    const QString schema = *listed;
    const QString version = selection.schemaVersion(schema);
    if (version == baseConErrores) {
        say(QStringLiteral("No se puede leer la versión del esquema \"%1\": %2")
                .arg(schema, baseConErrores));
        return std::nullopt;
    }
    say(QStringLiteral("esquema %1: versión %2").arg(schema, version));
    return selection.hostConfiguration(selection.entries().at(entry).value, schema);
}

bool TPrefetch::newUpdaterArrived(const QString& repositoryPath) const
{
    const QString inRepository =
        repositoryPath + QDir::toNativeSeparators(updaterRepositoryFolder + u'/' + updaterExeName);
    return QFileInfo::exists(inRepository) &&
           TFileManager::FileSHA1(inRepository) != TFileManager::FileSHA1(fExecutable);
}
