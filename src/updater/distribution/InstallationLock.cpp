#include "InstallationLock.h"

#include <QDir>
#include <QElapsedTimer>

namespace {

// Short tries keep the splash and the event loop going while another program writes.
constexpr int tryMs = 200;

} // namespace

TInstallationLock::TInstallationLock(const QString& bootPath, std::chrono::milliseconds limit,
                                     const std::function<void()>& whileWaiting)
    : fFileName(QDir(bootPath).filePath(QStringLiteral("voltari.lock")))
{
    QDir().mkpath(bootPath);
    QElapsedTimer waited;
    waited.start();
    const std::string name = QDir::toNativeSeparators(fFileName).toStdString();
    fLock = std::make_unique<platform::FileLock>(name, 0, platform::FileLock::Takers::Everyone);
    while (!fLock->locked() && waited.elapsed() < limit.count()) {
        fLock.reset();
        whileWaiting();
        fLock =
            std::make_unique<platform::FileLock>(name, tryMs, platform::FileLock::Takers::Everyone);
    }
}
