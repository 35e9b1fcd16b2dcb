#include "VoltariManager.h"

#include "dbconfig/OracleSession.h"
#include "platform/UserFolders.h"
#include "records/DTPRegistry.h"
#include "records/SplashWindow.h"
#include "shared/InstanceQueries.h"
#include "shared/LaunchIdentity.h"
#include "shared/MessageBox.h"
#include "shared/RunLog.h"

#include <QCoreApplication>
#include <mutex>

namespace {

TVoltariManager::SelectionDialog& selectionDialog()
{
    // Built on first use, so the dialog can be bound during start-up without depending on the
    // order in which static objects are initialised.
    static TVoltariManager::SelectionDialog dialog;
    return dialog;
}

std::mutex& instanceLock()
{
    static std::mutex lock;
    return lock;
}

QString configurationKindName(TTipoConfiguracao kind)
{
    // Indexed by the enumerator's numeric value: the texts must stay in the enumeration's order,
    // and a new enumerator needs its own entry or the read runs past the array. The accent is why
    // the text is decoded as UTF-8.
    static const char* const names[] = {"automática", "del TNS", "manual"};
    return QString::fromUtf8(names[static_cast<int>(kind)]);
}

void splashLine(const QString& text, int aPos = 0, int aMax = 0)
{
    TfSplashWindow::ShowSplash(text, true, aPos, aMax);
}

} // namespace

void TVoltariManager::setSelectionDialog(SelectionDialog dialog)
{
    selectionDialog() = std::move(dialog);
}

TVoltariManager* TVoltariManager::getInstance()
{
    static TVoltariManager* instance = nullptr;
    // The lock covers both the test and the creation, so two threads arriving together cannot each
    // make a controller.
    const std::lock_guard guard(instanceLock());
    if (instance == nullptr) {
        // Lives as long as the application object, which frees it while Qt is still whole.
        instance = new TVoltariManager(TCommandLine::current(), processInstances(),
                                       QCoreApplication::instance());
    }
    return instance;
}

TVoltariManager::TVoltariManager(TCommandLine commandLine, const TAppInstances& instances,
                                 QObject* AOwner)
    : QObject(AOwner)
    , fCommandLine(std::move(commandLine))
    , fservice(std::make_unique<TVoltariService>(instances))
    , fNuvelixCallSite(std::make_unique<TNuvelixCallSite>())
{}

TVoltariManager::~TVoltariManager() = default;

void TVoltariManager::start(bool aAbreParaSelecao)
{
    CycleEnd end = CycleEnd::SelectAgain;
    // A failed update answers SelectAgain and brings the dialog back; a cancelled selection skips
    // the update and ends the loop. The splash window is hidden once, after the last cycle.
    while (end == CycleEnd::SelectAgain) {
        splashLine(QStringLiteral("buscando config. de bases..."));
        end = selectDatabase(aAbreParaSelecao) ? updateAndRun() : CycleEnd::Finished;
    }
    TfSplashWindow::HideSplash(true);
}

bool TVoltariManager::selectDatabase(bool aAbreParaSelecao)
{
    TDTPRegistry::setWindowsUser(QString::fromStdString(platform::userName()));
    QString logonDatabase;
    QString schema;
    // Both parameters are needed for the command line to win, and they are then stored as the
    // current settings. With just one of them, the stored pair replaces both, including the value
    // already read into logonDatabase.
    if (fCommandLine.paramValue(logonDatabaseParam, logonDatabase) &&
        fCommandLine.paramValue(schemaParam, schema)) {
        TDTPRegistry::setDatabaseConection(logonDatabase);
        TDTPRegistry::setBaseDados(schema);
    } else {
        logonDatabase = TDTPRegistry::getDatabaseConection();
        schema = TDTPRegistry::getBaseDados();
    }
    // The logon database reaches the dialog through the settings it reads when the record has
    // none yet.
    connection().schema = schema;
    QString restartSchema;
    // A restart passes the schema without a logon database, so the branch above has fallen back to
    // the stored pair. With SALES stored and TEST on the restarted command line, the dialog
    // therefore opens on TEST.
    if (fCommandLine.hasToken(restartToken) &&
        fCommandLine.paramValue(schemaParam, restartSchema)) {
        connection().schema = restartSchema;
    }
    const SelectionDialog& dialog = selectionDialog();
    TRunPhase phase(QStringLiteral("selección"));
    std::shared_ptr<TOracleSession> session;
    // The record goes in by reference: the dialog reads its prefilled values from it and leaves
    // the user's choice there for the update.
    if (!dialog || !dialog(connection(), aAbreParaSelecao, session)) {
        TRunLog::write(QStringLiteral("selección cancelada"));
        return false;
    }
    phase.finish();
    if (session && session->connected()) {
        setOracleSession(std::move(session));
    } else {
        // A logon of an earlier cycle may be to another database than the one now chosen.
        fservice->OracleApi().logOff();
    }
    logChoice();
    return true;
}

TRetornoExecucao TVoltariManager::updateUnattended(const TSQLOracleConnection& chosen,
                                                   std::shared_ptr<TOracleSession> session)
{
    // The record is replaced before the update because the schema and the host configuration are
    // read from it, not passed along.
    connection() = chosen;
    setOracleSession(std::move(session));
    logChoice();
    return update();
}

void TVoltariManager::logChoice() const
{
    const TSQLOracleConnection& chosen = connection();
    TRunLog::write(QStringLiteral("elegidos: base %1, esquema %2, servidor %3 puerto %4 (%5)")
                       .arg(chosen.logonDatabase, chosen.schema, chosen.ip)
                       .arg(chosen.porta)
                       .arg(configurationKindName(chosen.TipoConfiguracao)));
}

TRetornoExecucao TVoltariManager::update()
{
    splashLine(QStringLiteral("probando repository ") + connection().schema);
    TRunPhase phase(QStringLiteral("actualización"));
    const TRetornoExecucao r = fservice->updateRepository(connection().schema);
    phase.finish();
    TRunLog::write(QStringLiteral("resultado: ") + outcomeName(r.TipoExecucao()) +
                   (r.Mensagem().isEmpty() ? QString() : QStringLiteral(": ") + r.Mensagem()));
    return r;
}

TVoltariManager::CycleEnd TVoltariManager::updateAndRun()
{
    const TRetornoExecucao r = update();
    switch (r.TipoExecucao()) {
    case TTPExecucao::tpeOk: {
        TfSplashWindow::SetMarquee();
        splashLine(QStringLiteral("Aguarde..."), 100, 100);
        TRunPhase handOver(QStringLiteral("inicio del cliente"));
        const QString errors =
            fservice->ExecuteBrevant(fCommandLine.joinedParams() + QStringLiteral(" /MONITOR"));
        handOver.finish();
        TRunLog::write(errors.isEmpty() ? QStringLiteral("cliente iniciado")
                                        : QStringLiteral("cliente: ") + errors);
        if (errors.isEmpty()) {
            // The user already works in the client: the splash goes before the installation is
            // tidied, whose lines then reach the run log only.
            TfSplashWindow::HideSplash(true);
            setSplashEnabled(false);
            const TRunPhase cleanUp(QStringLiteral("limpieza"));
            fservice->cleanUpInstallation();
        } else {
            TMessageBox::showError(r.Mensagem() + QStringLiteral(" - ") + errors);
        }
        return CycleEnd::Finished;
    }
    case TTPExecucao::tpeReloadApp:
        restartThroughLauncher(connection().schema);
        return CycleEnd::Finished;
    default:
        TMessageBox::showError(r.Mensagem());
        return CycleEnd::SelectAgain;
    }
}

void TVoltariManager::restartThroughLauncher(const QString& aSchema)
{
    // The same texts the launcher's command line would be joined from, each left out when an
    // earlier one already holds it, but handed over one argument each.
    QStringList parameters;
    // The texts are tested against the joined line, not against the list, so one contained inside
    // an earlier text is dropped as well. The list keeps each remaining text whole, even when a
    // schema holds a space.
    QString joined;
    for (const QString& text : {restartToken, buildParam(schemaParam, aSchema), launchToken}) {
        if (!joined.contains(text)) {
            parameters.append(text);
            joined += u' ' + text;
        }
    }
    fservice->ExecuteSolvaneBootStrap(parameters);
}

void TVoltariManager::TrocaBase(const QString& aLogonDatabase)
{
    // An empty name keeps the current database and simply logs on to it again.
    if (!aLogonDatabase.isEmpty()) {
        connection().logonDatabase = aLogonDatabase;
    }
    fservice->trocaOracleDatabase();
}

bool TVoltariManager::SetaBase(const QString& ASchema, const QString& ALogonDatabase)
{
    connection().logonDatabase = ALogonDatabase;
    connection().schema = ASchema;
    return true;
}

QString TVoltariManager::getSchemaVersion(const QString& aSchema)
{
    // The schema given here stays in the record after the query, so later calls work on it too.
    if (!aSchema.isEmpty()) {
        connection().schema = aSchema;
    }
    return fservice->getVersionDatabase();
}

QString TVoltariManager::getCurrentVersion()
{
    return fservice->getVersionDatabase();
}

void TVoltariManager::ReloadApp(const QString& aSchema)
{
    // An empty schema restarts with the one now selected.
    restartThroughLauncher(aSchema.isEmpty() ? connection().schema : aSchema);
}

bool TVoltariManager::isSameVersion()
{
    // Upper case on both sides makes the comparison ignore letter case.
    return qEnvironmentVariable("VOLTARI_VERSION").toUpper() == getCurrentVersion().toUpper();
}

bool TVoltariManager::solvaneConfigSchemaExists()
{
    // Without the launch token the answer is false and the database is not asked.
    return fCommandLine.hasToken(launchToken) &&
           fservice->OracleApi().solvaneConfigShemaExists(connection().schema);
}

QStringList TVoltariManager::getSchemas(const QString& aLogonDatabase)
{
    Q_UNUSED(aLogonDatabase) // the schemas of the database the service is logged on to
    return fservice->OracleApi().getListSchemas();
}

QString TVoltariManager::showUpdateInfo()
{
    return TVoltariService::getInfoUpdate();
}

void TVoltariManager::setOracleSession(std::shared_ptr<TOracleSession> aOracleSession)
{
    fservice->OracleApi().setOracleSession(std::move(aOracleSession));
}

TUrlResponse TVoltariManager::getNuvelixUrl(const QString& Schema, const QString& LogonDatabase)
{
    TUrlResponse response = fNuvelixCallSite->callNuvelix(Schema, LogonDatabase);
    fNuvelixCallSite->callUrl(response.Url);
    return response;
}

void TVoltariManager::CarregaAutorizacaoEntrega()
{}

void TVoltariManager::gravaBaseDeDadosNoRegistro()
{
    TDTPRegistry::setBaseDados(connection().schema);
}

void InitializeX()
{
    TVoltariManager::getInstance()->start(true);
}
