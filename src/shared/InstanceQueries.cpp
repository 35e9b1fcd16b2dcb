#include "InstanceQueries.h"

#include "LaunchIdentity.h"

#include <atomic>

namespace {
std::atomic_bool gSplashEnabled{false};
}

bool splashEnabled()
{
    return gSplashEnabled;
}

void setSplashEnabled(bool enabled)
{
    gSplashEnabled = enabled;
}

TAppInstances& processInstances()
{
    static TAppInstances instances(appInstanceId);
    return instances;
}

bool registerInstance(TAppInstances& instances, bool aShowSplash)
{
    setSplashEnabled(aShowSplash);
    // Returned to, not exited from: the run log gets the program's end line.
    return instances.CheckInstance(1);
}

bool isProcessRegistered(const TAppInstances& instances, const QString& exeName)
{
    const platform::ProcessId self = platform::currentProcessId();
    const QList<platform::ProcessId> ids = instances.ProcessIDs();
    for (auto it = ids.crbegin(); it != ids.crend(); ++it) {
        if (*it != self && processNameFromPid(*it).compare(exeName, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

bool isBrevantRunning(const TAppInstances& instances)
{
    return isProcessRegistered(instances, brevantExeName);
}

bool isUpdaterRunning(const TAppInstances& instances)
{
    return isProcessRegistered(instances, updaterExeName);
}

QString processNameFromPid(platform::ProcessId pid)
{
    return QString::fromStdString(platform::executableFileName(pid));
}
