#include "UpdaterEntry.h"

#include "SupportBundle.h"
#include "distribution/FileManager.h"
#include "shared/CommandLine.h"
#include "shared/InstanceQueries.h"
#include "shared/LaunchIdentity.h"
#include "shared/MessageBox.h"
#include "shared/RunLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// Refuses a start without the launch token; otherwise points "VOLTARI_PATH", from which every
// installation folder is derived, at the program's folder.
bool enterInstallation(const TCommandLine& commandLine, const QString& executable)
{
    if (!commandLine.hasToken(launchToken)) {
        TMessageBox::show(TMessageBox::Icon::None, QCoreApplication::applicationName(),
                          QStringLiteral("Atualizador não pode ser iniciado diretamente."));
        return false;
    }
    qputenv("VOLTARI_PATH",
            QDir::toNativeSeparators(QFileInfo(executable).absolutePath() + u'/').toLocal8Bit());
    return true;
}

} // namespace

int runUpdaterEntry(const TCommandLine& commandLine, const QString& executable,
                    TAppInstances& instances, const std::function<void()>& initialize)
{
    if (!enterInstallation(commandLine, executable)) {
        return 2;
    }
    registerInstance(instances, true);
    initialize();
    return 0;
}

int runSupportBundleEntry(const TCommandLine& commandLine, const QString& executable)
{
    if (!enterInstallation(commandLine, executable)) {
        return 2;
    }
    const QStringList& params = commandLine.params();
    const QString named = params.value(params.indexOf(supportBundleParam) + 1);
    const QString zip = named.isEmpty() || named == launchToken
                            ? TSupportBundle::defaultFileName()
                            : QFileInfo(named).absoluteFilePath();
    TSupportBundle::write(zip, TFileManager());
    TRunLog::write(QStringLiteral("Paquete de soporte guardado en: ") +
                   QDir::toNativeSeparators(zip));
    return 0;
}
