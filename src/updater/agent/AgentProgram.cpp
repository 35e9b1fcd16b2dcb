#include "AgentProgram.h"

#include "UpdateAgent.h"
#include "core/VoltariService.h"
#include "launcher/Launcher.h"
#include "platform/Environment.h"
#include "records/SplashWindow.h"
#include "records/VoltariSettings.h"
#include "shared/ExitCode.h"
#include "shared/InstanceQueries.h"
#include "shared/LauncherPaths.h"
#include "shared/RunLog.h"
#include "shared/UpdateAgentSetting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <mutex>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// How long a socket-activated agent stays without requests before it ends (the system starts
// it again for the next one); VOLTARI_AGENT_IDLE_SECONDS changes it.
constexpr int defaultIdleSeconds = 300;

// The splash of the run in progress is the askers': its lines go to them.
class TAskersSplash final : public TSplashView {
public:
    static void setProgress(TUpdateAgent::Progress progress)
    {
        const std::lock_guard lock(mutex());
        current() = std::move(progress);
    }

    void showAction(const QString& action, bool aNewLine, int aPos, int aMax) override
    {
        const std::lock_guard lock(mutex());
        if (current()) {
            current()({action, aNewLine, aPos, aMax});
        }
    }
    void setAppInfo(const QString& /*appUrl*/, const QString& /*aBrevantVersion*/) override {}
    void setMarquee() override {}
    void hideView() override {}

private:
    static std::mutex& mutex()
    {
        static std::mutex guard;
        return guard;
    }
    static TUpdateAgent::Progress& current()
    {
        static TUpdateAgent::Progress progress;
        return progress;
    }
};

void layOut(const agentProtocol::VersionRequest& request, const TUpdateAgent::Progress& progress,
            const TUpdateAgent::Deliver& deliver)
{
    TAskersSplash::setProgress(progress);
    const auto quiet = qScopeGuard([] { TAskersSplash::setProgress({}); });
    TVoltariService service(processInstances());
    TConfig_Schema config;
    config.produto = request.product;
    config.productversion = request.version;
    config.servicoappurl = TVoltariSettings::serviceAppUrl();
    const TRetornoExecucao outcome = service.layOutRelease(config, request.schema);
    const bool ok = outcome.TipoExecucao() == TTPExecucao::tpeOk;
    deliver({outcome.TipoExecucao(), outcome.Mensagem(),
             ok ? QFileInfo(QDir::cleanPath(service.fileManager().versionPath())).fileName()
                : QString()});
    if (!ok) {
        return;
    }
    // The askers start their clients meanwhile: the version just laid out is marked used.
    TAskersSplash::setProgress({});
    renewSharedUpdater(TLauncherPaths::fromRoot(service.getRootPath()));
    service.cleanUpInstallation();
}

// The listening socket the system made for this process (systemd's socket activation), or -1.
qintptr handedOverSocket()
{
#ifdef _WIN32
    return -1;
#else
    bool ok = false;
    const qint64 pid = qEnvironmentVariable("LISTEN_PID").toLongLong(&ok);
    if (!ok || pid != static_cast<qint64>(::getpid()) ||
        qEnvironmentVariableIntValue("LISTEN_FDS") < 1) {
        return -1;
    }
    // The first handed-over descriptor.
    return 3;
#endif
}

} // namespace

int runUpdateAgent(const QString& executable)
{
    platform::setEnvironmentVariable(
        "VOLTARI_PATH",
        QDir::toNativeSeparators(QFileInfo(executable).absolutePath() + u'/').toStdString());
    TVoltariSettings::useMachineStore();
    setSplashEnabled(true);
    TfSplashWindow::setViewFactory([] { return std::make_unique<TAskersSplash>(); });

    TUpdateAgent::Timing timing = TUpdateAgent::defaultTiming;
    const qintptr handedOver = handedOverSocket();
    if (handedOver >= 0) {
        bool ok = false;
        const int idle = qEnvironmentVariableIntValue("VOLTARI_AGENT_IDLE_SECONDS", &ok);
        timing.idle = std::chrono::seconds(ok && idle > 0 ? idle : defaultIdleSeconds);
    }
    TUpdateAgent agent(layOut, timing);
    QObject::connect(&agent, &TUpdateAgent::idle, qApp, [] {
        TRunLog::write(QStringLiteral("servicio de actualización: sin pedidos, termina"));
        QCoreApplication::quit();
    });
    QString why;
    bool listening = false;
    if (handedOver >= 0) {
        listening = agent.listenOn(handedOver, why);
    } else if (const QString name = updateAgentName(); !name.isEmpty()) {
        listening = agent.listen(name, why);
    } else {
        why = QStringLiteral("no hay socket: ni el sistema lo entregó ni lo nombra "
                             "\"AgenteActualizacion\"");
    }
    if (!listening) {
        TRunLog::write(QStringLiteral("el servicio de actualización no pudo escuchar: ") + why);
        return static_cast<int>(TExitCode::unhandledError);
    }
    const int code = QCoreApplication::exec();
    TRunLog::write(
        QStringLiteral("servicio de actualización: %1 pedidos atendidos").arg(agent.answered()));
    return code;
}
