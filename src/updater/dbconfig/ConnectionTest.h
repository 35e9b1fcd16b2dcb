#pragma once

#include "records/OracleConnection.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

class TClientRest;

// The connection test of a host configuration: reach the service host, fetch a recipe, download
// a sample artefact, one step after the other, each with its state and a time-stamped log. The
// two network steps run on threads of their own while this one keeps processing events and
// marks the wait in the log until the step's thread ends.
class TConnectionTest final : public QObject {
    Q_OBJECT

public:
    // The state of a step, which is also the picture of its activity line.
    enum State { Failed = 0, Passed = 1, Running = 2, NotRun = 3 };

    struct Options {
        // How often the wait for a step grows by a mark in the log; a run also pauses this long
        // before it begins.
        std::chrono::milliseconds markInterval{500};
        // The ping program and its arguments before the host; empty for the system's.
        QStringList pingCommand;
    };

    // Writes `type` into the record and works out the URL under test: for tpAutomatica the
    // service URL the schema's configuration names (read from the database; a failed logon is
    // shown and the default URL used), otherwise the test's base URL with `host` (trimmed) and
    // `port` as host and port, which are also written into the record. A port that is not a
    // whole number raises std::invalid_argument before the record changes.
    TConnectionTest(TSQLOracleConnection& record, TTipoConfiguracao type, const QString& host,
                    const QString& port, Options options, QObject* parent = nullptr);
    ~TConnectionTest() override;
    Q_DISABLE_COPY_MOVE(TConnectionTest)

    // The service URL under test.
    const QString& host() const { return fHOST; }
    // The recipe address the dialog shows: the URL, "voltari/receita/BREVANT/" and the schema.
    QString hostText() const;
    // Where the sample artefact goes: "borlndmm.dll" in the temporary folder.
    const QString& fileName() const { return fFILE_NAME; }

    const QStringList& log() const { return fLog; }
    // The three activity lines and their states.
    static QStringList activityNames();
    const QList<State>& activities() const { return fActivities; }
    // The overall state; NotRun before the first test.
    State status() const { return fStatus; }
    bool isRunning() const { return fRunning; }

    // Runs the three steps. A recipe client that cannot be created for the URL (no numeric
    // port) raises its error after the opening lines; the test then counts as failed.
    void executaTeste();
    // Appends "[date time] text" to the log.
    void adicionaLog(const QString& text);

    // "YYYYMMDDhhmmss_<schema>.log".
    static QString proposedLogFileName(const QDateTime& now, const QString& schema);
    QString proposedLogFileName() const;
    // Writes the log lines in the system's ANSI code page; a failed write raises
    // std::runtime_error.
    void saveLog(const QString& fileName) const;

signals:
    void logChanged();
    void activitiesChanged();
    void statusChanged(TConnectionTest::State state);
    void runningChanged(bool running);

private:
    QString resolveHost(TTipoConfiguracao type, const QString& host, const QString& port);
    void criaAtividades();
    void setActivity(int line, State state);
    void AtualizaStatus(State state);
    void setRunning(bool running);
    void animaEspera();
    void aguarda();
    // Runs `work` on a thread of its own and waits for it; an error it raises fails the step
    // and is logged.
    State runInBackground(const std::function<bool()>& work);
    bool runSteps(TClientRest& client);

    TSQLOracleConnection& fOracleConnection;
    Options fOptions;
    QString fHOST;
    QString fFILE_NAME;
    QStringList fLog;
    QList<State> fActivities;
    State fStatus = NotRun;
    bool fRunning = false;
};
