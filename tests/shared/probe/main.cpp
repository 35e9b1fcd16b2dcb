// A program the shared module's tests start:
//   args FILE          writes its joined parameters and what it finds in its raw command line
//   env FILE           writes its environment, entries separated by NUL
//   register TITLE [LIMIT]  registers in the instance registry and shows a window
//   exec PROGRAM       starts PROGRAM through the process runner and ends at once
//   log COUNT MAXSIZE  writes COUNT lines to the run log, rotating it at MAXSIZE bytes
//   --trial-start      as an updater that fails its trial: ends with 100, or with
//                      VOLTARI_PROBE_TRIAL_HANG=1 never ends
#include "shared/AppInstances.h"
#include "shared/CommandLine.h"
#include "shared/ExecApp.h"
#include "shared/LaunchIdentity.h"
#include "shared/RunLog.h"

#include <QApplication>
#include <QFile>
#include <QProcessEnvironment>
#include <QWidget>

namespace {

void writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString mode = arguments.value(1);

    if (mode == u"args") {
        const auto yesNo = [](bool value) {
            return QByteArray(value ? "1" : "0");
        };
        writeFile(arguments.value(2),
                  "joined=" + joinAllParams().toUtf8() + "\nprogram-in-raw-line=" +
                      yesNo(hasCommandLineToken(QStringLiteral("probe"))) +
                      "\ntoken=" + yesNo(hasCommandLineToken(launchToken)) + "\n");
        return 0;
    }
    if (mode == u"env") {
        writeFile(
            arguments.value(2),
            QProcessEnvironment::systemEnvironment().toStringList().join(QChar(u'\0')).toUtf8());
        return 0;
    }
    if (mode == u"register") {
        TAppInstances instances(appInstanceId);
        instances.CheckMultipleInstances(arguments.value(3, QStringLiteral("1")).toInt());
        QWidget window;
        window.setWindowTitle(arguments.value(2));
        window.resize(300, 150);
        window.show();
        return app.exec();
    }
    if (mode == u"log") {
        TRunLog::setLimits(arguments.value(3).toLongLong(), 50);
        const int count = arguments.value(2).toInt();
        for (int line = 0; line < count; ++line) {
            TRunLog::write(QStringLiteral("línea %1 de %2").arg(line).arg(count));
        }
        return 0;
    }
    if (mode == trialStartOption && qEnvironmentVariableIntValue("VOLTARI_PROBE_TRIAL_HANG") == 1) {
        return app.exec();
    }
    if (mode == u"exec") {
        TExecApp runner;
        runner.Exec(arguments.value(2), QString(), 1);
        return 0;
    }
    return 100;
}
