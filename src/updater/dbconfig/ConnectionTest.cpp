/*
 * Tests whether a service can serve an installation, in three steps that run strictly in order:
 * the server is reachable, the schema's recipe can be read, a sample artefact can be downloaded.
 * The constructor resolves the base address once and stores the settings in the caller's record;
 * executaTeste() then runs the steps through one client. A failed step ends the run, and later
 * ones stay NotRun. Slow requests go to a worker thread while the calling thread keeps handling
 * events, and state, log and progress are reported by signals.
 */
#include "ConnectionTest.h"

#include "HostConfiguration.h"
#include "OracleApi.h"
#include "distribution/ClientRest.h"
#include "records/TrimmedText.h"
#include "records/VoltariConnectionFactory.h"
#include "records/VoltariSettings.h"
#include "shared/EventWait.h"
#include "shared/HandlerGuard.h"
#include "tns/TextFiles.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QThread>
#include <QTimer>
#include <memory>

namespace {

// Only its scheme and path reach the URL under test: host and port are always replaced.
const QString testBaseUrl = QStringLiteral("http://127.0.0.1:%1/master-api/rest/")
                                .arg(TVoltariSettings::defaultServicePort);
// Used only for the address shown in the log; the request itself is built by the client from
// productId, so the product named here has to match that constant.
const QString recipePath = QStringLiteral("voltari/receita/BREVANT/");
const QString sampleArtefact = QStringLiteral("BREVANT/APP/borlndmm/21.0/borlndmm-21.0.dll");
const QString productId = QStringLiteral("BREVANT");
// Many servers, Windows Server among them by default, do not answer a ping at all.
const QString pingRefusedNote = QStringLiteral(
    "Aviso: que el servidor no responda al ping no significa que esté apagado; muchos servidores, "
    "como Windows Server en su configuración inicial, no responden al ping.");

// The workstation's short date and long time, without a time zone.
QString logTimeStamp()
{
    // Removing "t" from a format such as "HH:mm:ss t" leaves a trailing space, which trimmed()
    // takes off before the time is formatted.
    const QLocale locale = QLocale::system();
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(u't');
    const QDateTime now = QDateTime::currentDateTime();
    return locale.toString(now.date(), QLocale::ShortFormat) + u' ' +
           locale.toString(now.time(), timeFormat.trimmed());
}

} // namespace

// `record` is held by reference and changed here, so it must outlive the test. With the automatic
// type the database is queried already during construction, and an error there means no object is
// created.
TConnectionTest::TConnectionTest(TSQLOracleConnection& record, TTipoConfiguracao type,
                                 const QString& host, const QString& port, Options options,
                                 QObject* parent)
    : QObject(parent)
    , fOracleConnection(record)
    , fOptions(std::move(options))
{
    QDir().mkpath(QDir::tempPath());
    fFILE_NAME = QDir(QDir::tempPath()).filePath(QStringLiteral("borlndmm.dll"));
    fHOST = resolveHost(type, host, port);
    criaAtividades();
}

TConnectionTest::~TConnectionTest() = default;

QString TConnectionTest::resolveHost(TTipoConfiguracao type, const QString& host,
                                     const QString& port)
{
    QString base = testBaseUrl;
    if (type == TTipoConfiguracao::tpAutomatica) {
        fOracleConnection.TipoConfiguracao = type;
        TOracleApi oracle;
        base = oracle.getVersionOnDatabase(fOracleConnection).servicoappurl;
    } else {
        // Converted before any field is assigned: should the conversion raise, the record keeps
        // its previous type, address and port.
        const qint32 number = THostConfiguration::portFromText(port);
        fOracleConnection.TipoConfiguracao = type;
        fOracleConnection.ip = trimmedText(host);
        fOracleConnection.porta = number;
    }
    return TVoltariConnectionFactory::getHostFromConfiguration(fOracleConnection, base);
}

// The schema is read from the record at each call, whereas fHOST stays as resolved at
// construction.
QString TConnectionTest::hostText() const
{
    return fHOST + recipePath + fOracleConnection.schema;
}

QStringList TConnectionTest::activityNames()
{
    return {QStringLiteral("Conexión"), QStringLiteral("Receta"), QStringLiteral("Artefacto")};
}

// Gives each name in activityNames() one state, by position; runSteps() addresses them as 0, 1 and
// 2, so names and steps must keep the same order.
void TConnectionTest::criaAtividades()
{
    fActivities = QList<State>(activityNames().size(), NotRun);
    emit activitiesChanged();
}

// `line` is not range-checked and needs the list criaAtividades() has filled. The state is stored
// before the signal, so a slot reading it back sees the new value.
void TConnectionTest::setActivity(int line, State state)
{
    fActivities[line] = state;
    emit activitiesChanged();
}

void TConnectionTest::AtualizaStatus(State state)
{
    fStatus = state;
    emit statusChanged(state);
}

void TConnectionTest::setRunning(bool running)
{
    fRunning = running;
    emit runningChanged(running);
}

// Both values go in with a single arg() call, so a "%1" inside the logged text is left as it is.
void TConnectionTest::adicionaLog(const QString& text)
{
    fLog.append(QStringLiteral("[%1] %2").arg(logTimeStamp(), text));
    emit logChanged();
}

// Lengthens the newest log line by one mark. The parity of its length picks the mark: at 20
// characters a space is added, at 21 a dot, so the two alternate without a counter.
void TConnectionTest::animaEspera()
{
    if (fLog.isEmpty()) {
        return;
    }
    QString& last = fLog.last();
    last.append(last.size() % 2 == 0 ? u' ' : u'.');
    emit logChanged();
}

void TConnectionTest::aguarda()
{
    TEventWait().wait(fOptions.markInterval);
}

// Blocks its caller until the work has ended, which is why the lambdas may capture by reference.
// False and an exception both give Failed; only the exception adds its message to the log.
TConnectionTest::State TConnectionTest::runInBackground(const std::function<bool()>& work)
{
    // Written by the thread, read once it has ended.
    State state = Running;
    QString error;
    const std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            // An exception leaving the thread's function would terminate the program, so its text
            // is carried back and logged by the calling thread.
            state = work() ? Passed : Failed;
        } catch (...) {
            error = errorMessage(std::current_exception());
            state = Failed;
        }
    }));
    TEventWait ended;
    // Connected before start(), so even work that ends at once cannot finish unnoticed.
    connect(thread.get(), &QThread::finished, &ended, &TEventWait::finish);
    adicionaLog(QStringLiteral("Espere"));
    animaEspera();
    QTimer marks;
    marks.setInterval(fOptions.markInterval);
    connect(&marks, &QTimer::timeout, this, &TConnectionTest::animaEspera);
    thread->start();
    marks.start();
    ended.wait();
    marks.stop();
    // finished() is emitted shortly before the thread has really ended. Waiting here makes `state`
    // and `error` complete to read and keeps a still running QThread from being destroyed.
    thread->wait();
    if (!error.isEmpty()) {
        adicionaLog(error);
    }
    return state;
}

// True only when all three steps passed. Expects the activities to have been reset to NotRun.
bool TConnectionTest::runSteps(TClientRest& client)
{
    setActivity(0, Running);
    adicionaLog(QStringLiteral("[1/3] Probando Conexión"));
    const bool online = client.isOnLineConnection();
    setActivity(0, online ? Passed : Failed);
    adicionaLog(online ? QStringLiteral("Conexón estabelecida exitosamente!")
                       : QStringLiteral("**Conexón no puede ser estabelecida**"));
    if (!online) {
        adicionaLog(pingRefusedNote);
        return false;
    }

    setActivity(1, Running);
    adicionaLog(QStringLiteral("[2/3] Probando Receta..."));
    const QString schema = fOracleConnection.schema;
    // The schema is copied for the thread, while the client is shared and stays alive because the
    // call returns only after the thread has ended. An empty server error message is what counts
    // as a found recipe.
    const State recipe = runInBackground([&client, schema] {
        return client.getReceita(productId, schema).MensagemErroServidor.isEmpty();
    });
    setActivity(1, recipe);
    adicionaLog(recipe == Passed ? QStringLiteral("Receta localizada exitosamente!")
                                 : QStringLiteral("**No se puede encontrar la receta**"));
    if (recipe != Passed) {
        return false;
    }

    setActivity(2, Running);
    adicionaLog(QStringLiteral("[3/3] Probando Artefacto..."));
    const QString target = fFILE_NAME;
    const State artefact = runInBackground([&client, target] {
        return client.GetInetFileStream(sampleArtefact, target, 0, QString());
    });
    setActivity(2, artefact);
    adicionaLog(artefact == Passed ? QStringLiteral("Artefacto bajado exitosamente!")
                                   : QStringLiteral("**No se puede bajar el artefacto**"));
    return artefact == Passed;
}

void TConnectionTest::executaTeste()
{
    aguarda();
    setRunning(true);
    adicionaLog(QStringLiteral("---------Iniciando pruebas---------"));
    adicionaLog(QStringLiteral("Host: ") + hostText());
    adicionaLog(QStringLiteral("Tipo de Configuración del Host: ") +
                THostConfiguration::typeName(fOracleConnection.TipoConfiguracao));
    AtualizaStatus(Running);
    criaAtividades();

    std::unique_ptr<TClientRest> client;
    try {
        // The client receives a pointer to fLog, so its own lines appear among those of the steps;
        // its logChanged is passed on below.
        client = std::make_unique<TClientRest>(fHOST, &fLog);
    } catch (...) {
        // Nothing runs, so nothing may stay marked as running.
        AtualizaStatus(Failed);
        setRunning(false);
        throw;
    }
    connect(client.get(), &TClientRest::logChanged, this, &TConnectionTest::logChanged);
    if (!fOptions.pingCommand.isEmpty()) {
        client->setPingCommand(fOptions.pingCommand);
    }
    if (runSteps(*client)) {
        adicionaLog(
            QStringLiteral("---------Las pruebas se finalizaron satisfactoriamente---------"));
        AtualizaStatus(Passed);
    } else {
        adicionaLog(QStringLiteral("---------Las pruebas se finalizaron con errores---------"));
        AtualizaStatus(Failed);
    }
    // The client goes before the run is announced as over, so a slot reacting to
    // runningChanged(false) finds the final status and log with no client left using them.
    client.reset();
    setRunning(false);
}

// The 24-hour stamp has fixed width, so names sort by time: at 09:05:02 with schema X the name
// ends in "090502_X.log".
QString TConnectionTest::proposedLogFileName(const QDateTime& now, const QString& schema)
{
    return QStringLiteral("%1_%2.log").arg(now.toString(QStringLiteral("yyyyMMddHHmmss")), schema);
}

QString TConnectionTest::proposedLogFileName() const
{
    return proposedLogFileName(QDateTime::currentDateTime(), fOracleConnection.schema);
}

// Every line, the last included, ends in CR LF; an empty log gives an empty text. Waiting marks
// are part of their lines and are saved too.
void TConnectionTest::saveLog(const QString& fileName) const
{
    QString text;
    for (const QString& line : fLog) {
        text += line + QStringLiteral("\r\n");
    }
    writeAnsiTextFile(fileName, text);
    // The log holds the servers' answers: the user alone reads it, also where a shared
    // installation's file mask would give the group access.
    QFile::setPermissions(fileName, QFile::ReadOwner | QFile::WriteOwner);
}
