#pragma once

#include "VoltariService.h"
#include "dbconfig/NuvelixCallSite.h"
#include "shared/CommandLine.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TAppInstances;
class TOracleSession;

// The updater's controller: the selection of database and schema, the update run, the start of
// the ERP client, and the restart through the launcher. Its only state from one selection to
// the next is the service's current connection record.
class TVoltariManager final : public QObject {
    Q_OBJECT

public:
    // The database selection as the controller asks for it: shown prefilled from the record,
    // true with the user's choice written into it, false when the user cancelled. A dialog that
    // logged on to the chosen database hands that session over in `session`, and the update
    // reads the schema through it; otherwise the update logs on itself. The user interface
    // binds the real dialog; without one, every selection reads as cancelled.
    using SelectionDialog = std::function<bool(TSQLOracleConnection& R, bool aAbreParaSelecao,
                                               std::shared_ptr<TOracleSession>& session)>;
    static void setSelectionDialog(SelectionDialog dialog);

    // The process's controller for its own command line, made on first use.
    static TVoltariManager* getInstance();

    TVoltariManager(TCommandLine commandLine, const TAppInstances& instances,
                    QObject* AOwner = nullptr);
    ~TVoltariManager() override;

    // Selection cycles until one ends by cancel, by the start of the client or by a restart.
    void start(bool aAbreParaSelecao);
    // The update of a database and schema chosen without the dialog, from the session logged on
    // to it: the record takes the choice with its host configuration. Never starts the client
    // nor restarts.
    TRetornoExecucao updateUnattended(const TSQLOracleConnection& chosen,
                                      std::shared_ptr<TOracleSession> session);

    void TrocaBase(const QString& aLogonDatabase);
    bool SetaBase(const QString& ASchema, const QString& ALogonDatabase);
    QString getSchemaVersion(const QString& aSchema);
    QString getCurrentVersion();
    void ReloadApp(const QString& aSchema);
    bool isSameVersion();
    bool solvaneConfigSchemaExists();
    QStringList getSchemas(const QString& aLogonDatabase);
    static QString showUpdateInfo();
    void setOracleSession(std::shared_ptr<TOracleSession> aOracleSession);
    // The schema's e-invoicing link, looked up and opened in the browser: the application when
    // it answers, else the product page.
    TUrlResponse getNuvelixUrl(const QString& Schema, const QString& LogonDatabase);
    void CarregaAutorizacaoEntrega();
    void gravaBaseDeDadosNoRegistro();

    TVoltariService& service() { return *fservice; }

private:
    enum class CycleEnd { Finished, SelectAgain };

    bool selectDatabase(bool aAbreParaSelecao);
    void logChoice() const;
    TRetornoExecucao update();
    CycleEnd updateAndRun();
    void restartThroughLauncher(const QString& aSchema);
    TSQLOracleConnection& connection() { return fservice->OracleConfig(); }
    const TSQLOracleConnection& connection() const { return fservice->OracleConfig(); }

    TCommandLine fCommandLine;
    std::unique_ptr<TVoltariService> fservice;
    std::unique_ptr<TNuvelixCallSite> fNuvelixCallSite;
};

// The updater's exported entry: runs the controller.
void InitializeX();
