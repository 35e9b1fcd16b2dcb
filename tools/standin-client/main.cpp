// Stands in for the ERP client: registers in the instance registry as the real client does,
// shows a window titled with its parameters, and behaves as the environment asks:
//   BREVANT_STANDIN_EXIT_CODE=N      exit at once with N, no window
//   BREVANT_STANDIN_NO_WINDOW=1      stay running without a window
//   BREVANT_STANDIN_HIDDEN_WINDOW=1  stay running with only a hidden window
//   BREVANT_STANDIN_WINDOW_DELAY_MS=N show the window after N ms
//   BREVANT_STANDIN_REPORT=FILE      write the parameters, working folder and PATH to FILE, one
//                                    per line ending in \n on every system
// Started with the updater's trial option it ends at once with 0, as an updater does.
#include "shared/AppInstances.h"
#include "shared/LaunchIdentity.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTimer>

namespace {

void writeReport(const QString& path, const QStringList& params)
{
    QFile report(path);
    if (!report.open(QIODevice::WriteOnly)) {
        return;
    }
    QByteArray text;
    for (const QString& param : params) {
        text += "param=" + param.toUtf8() + '\n';
    }
    text += "cwd=" + QDir::currentPath().toUtf8() + '\n';
    text += "path=" + qgetenv("PATH") + '\n';
    report.write(text);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList params = app.arguments().mid(1);
    if (params.contains(trialStartOption)) {
        return 0;
    }

    TAppInstances instances(appInstanceId);
    instances.CheckMultipleInstances(0);

    if (const QString report = qEnvironmentVariable("BREVANT_STANDIN_REPORT"); !report.isEmpty()) {
        writeReport(report, params);
    }
    bool exitAtOnce = false;
    const int exitCode = qEnvironmentVariableIntValue("BREVANT_STANDIN_EXIT_CODE", &exitAtOnce);
    if (exitAtOnce) {
        return exitCode;
    }
    if (qEnvironmentVariableIntValue("BREVANT_STANDIN_NO_WINDOW") == 1) {
        return app.exec();
    }

    QLabel window(QStringLiteral("Imbriq ERP"));
    window.setWindowTitle(QStringLiteral("Imbriq ERP - ") + params.join(u' '));
    window.setAlignment(Qt::AlignCenter);
    window.resize(480, 240);
    if (qEnvironmentVariableIntValue("BREVANT_STANDIN_HIDDEN_WINDOW") == 1) {
        window.winId();
        return app.exec();
    }
    QTimer::singleShot(qEnvironmentVariableIntValue("BREVANT_STANDIN_WINDOW_DELAY_MS"), &window,
                       &QWidget::show);
    return app.exec();
}
