#pragma once

#include "platform/ChildProcess.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

// Starts another program and, when asked, waits until it shows a visible top-level window.
// The started program keeps running after the runner is released and after its starter ends.
class TExecApp final : public QObject {
    Q_OBJECT

public:
    // The wait for a window ends after pollCount polls of pollInterval (about 75 s by default).
    static constexpr std::chrono::milliseconds defaultPollInterval{500};
    static constexpr int defaultPollCount = 151;
    // Meanwhile the desktop is asked this often, so that the caller (the splash) can step
    // aside as soon as the window shows; asking costs about a millisecond.
    static constexpr std::chrono::milliseconds windowProbeInterval{25};
    // Whether a process shows a visible top-level window; the desktop is asked by default.
    using WindowProbe = std::function<bool(platform::ProcessId)>;

    explicit TExecApp(QObject* AOwner = nullptr,
                      std::chrono::milliseconds pollInterval = defaultPollInterval,
                      int pollCount = defaultPollCount, WindowProbe windowShown = {});
    ~TExecApp() override;

    // The programs started from now on are ours (the launcher, the updater): they get this
    // process's whole environment, the updater's secrets included. Any other program gets it
    // without them (see TChildEnvironment).
    void startsOwnProgram() { fOwnProgram = true; }

    // Starts the program with the parameters split as the system's run time splits a command
    // line (blanks separate, double quotes group), and returns at once. Errors of the start
    // (a missing file, no rights) reach the caller with the system's message.
    void Exec(const QString& AExecName, const QString& AParams, quint8 AWindowState);

    // Starts the program with exactly these arguments.
    void Exec(const QString& AExecName, const QStringList& arguments);

    // Starts the program and returns when it shows a visible window (AppErrors empty), ends
    // (empty for exit code 0, else "ExitCode = " and the code), or does neither within the
    // poll count's time ("TimeOut"; the program keeps running).
    void ExecAndWaitUntilShow(const QString& AExecName, const QString& AParams,
                              quint8 AWindowState);

    // Starts the program and returns its exit code once it has ended (128 plus the signal's
    // number for a program ended by a signal), the event loop going on meanwhile.
    int ExecAndWaitForExit(const QString& AExecName, const QString& AParams);
    // The same with exactly these arguments.
    int ExecAndWaitForExit(const QString& AExecName, const QStringList& arguments);

    QString AppErrors() const { return FAppErrors; }
    quint32 EnlapsedTime() const { return FEnlapsedTime; }

signals:
    void processTerminated();

private:
    int waitForExit();
    void onProcessExited();
    void onProcessTerminate(int ExitCode);
    void setTerminated(bool value, const QString& errors);
    bool findProcessWindow() const;

    std::chrono::milliseconds fPollInterval;
    int fPollCount;
    WindowProbe fWindowShown;
    bool fOwnProgram = false;
    std::unique_ptr<platform::ChildProcess> fProcess;
    // Written on the watcher's thread before the exit is reported to this object's thread.
    std::atomic<int> fExitCode{0};
    bool fWaiting = false;
    quint32 FEnlapsedTime = 0;
    bool FAppTerminated = false;
    QString FAppErrors;
};
