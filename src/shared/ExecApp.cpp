#include "ExecApp.h"

#include "ChildEnvironment.h"
#include "EventWait.h"
#include "platform/CommandLineSyntax.h"
#include "platform/Processes.h"
#include "platform/TopLevelWindows.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

TExecApp::TExecApp(QObject* AOwner, std::chrono::milliseconds pollInterval, int pollCount,
                   WindowProbe windowShown)
    : QObject(AOwner)
    , fPollInterval(pollInterval)
    , fPollCount(pollCount)
    , fWindowShown(windowShown ? std::move(windowShown) : [](platform::ProcessId pid) {
        return !platform::visibleTopLevelWindows(pid).empty();
    })
{}

TExecApp::~TExecApp() = default;

void TExecApp::Exec(const QString& AExecName, const QString& AParams, quint8 AWindowState)
{
    Q_UNUSED(AWindowState) // every program starts with a normal window
    QStringList arguments;
    for (const std::string& argument : platform::splitCommandLine(AParams.toStdString())) {
        arguments.append(QString::fromStdString(argument));
    }
    Exec(AExecName, arguments);
}

void TExecApp::Exec(const QString& AExecName, const QStringList& arguments)
{
    std::vector<std::string> argumentTexts;
    argumentTexts.reserve(static_cast<std::size_t>(arguments.size()));
    for (const QString& argument : arguments) {
        argumentTexts.push_back(argument.toStdString());
    }
    fProcess = platform::ChildProcess::start(AExecName.toStdString(), argumentTexts,
                                             fOwnProgram ? platform::currentEnvironment()
                                                         : TChildEnvironment::forOtherProgram());
    // The exit is reported on the watcher's thread and handled on this object's thread; the
    // code goes over in an atomic, whose ordering every checker can see.
    fProcess->watchExit([this](int exitCode) {
        fExitCode = exitCode;
        QMetaObject::invokeMethod(this, &TExecApp::onProcessExited, Qt::QueuedConnection);
    });
}

void TExecApp::ExecAndWaitUntilShow(const QString& AExecName, const QString& AParams,
                                    quint8 AWindowState)
{
    FEnlapsedTime = 0;
    setTerminated(false, QString());
    QElapsedTimer clock;
    clock.start();

    Exec(AExecName, AParams, AWindowState);
    fWaiting = true;

    const QDeadlineTimer deadline(fPollInterval * fPollCount);
    if (!findProcessWindow() && !QCoreApplication::closingDown()) {
        // The desktop is asked on a timer while the user interface goes on; the window or the
        // end of the program ends the wait.
        TEventWait shown;
        connect(this, &TExecApp::processTerminated, &shown, &TEventWait::finish);
        QTimer probe;
        probe.setInterval(std::min(fPollInterval, windowProbeInterval));
        connect(&probe, &QTimer::timeout, &shown, [this, &shown] {
            if (findProcessWindow()) {
                shown.finish();
            }
        });
        probe.start();
        if (shown.wait(deadline) == TEventWait::Outcome::TimedOut && !findProcessWindow()) {
            setTerminated(true, QStringLiteral("TimeOut"));
        }
    }
    FEnlapsedTime = static_cast<quint32>(clock.elapsed());
    if (!FAppTerminated) {
        setTerminated(true, FAppErrors);
    }
    fProcess->stopWatching();
    fWaiting = false;
}

int TExecApp::ExecAndWaitForExit(const QString& AExecName, const QString& AParams)
{
    Exec(AExecName, AParams, 1);
    return waitForExit();
}

int TExecApp::ExecAndWaitForExit(const QString& AExecName, const QStringList& arguments)
{
    Exec(AExecName, arguments);
    return waitForExit();
}

int TExecApp::waitForExit()
{
    TEventWait ended;
    connect(this, &TExecApp::processTerminated, &ended, &TEventWait::finish);
    // The exit reaches this object through its event loop, which only runs in the wait below.
    fWaiting = true;
    ended.wait();
    fWaiting = false;
    fProcess->stopWatching();
    return fExitCode;
}

void TExecApp::onProcessExited()
{
    onProcessTerminate(fExitCode);
}

void TExecApp::onProcessTerminate(int ExitCode)
{
    // A report that was on its way when the wait ended must not change the wait's outcome.
    if (!fWaiting) {
        return;
    }
    setTerminated(true, ExitCode != 0 ? QStringLiteral("ExitCode = ") + QString::number(ExitCode)
                                      : QString());
    emit processTerminated();
}

void TExecApp::setTerminated(bool value, const QString& errors)
{
    FAppTerminated = value;
    FAppErrors = errors;
}

bool TExecApp::findProcessWindow() const
{
    return fWindowShown(fProcess->id());
}
