#include "UpdateAgentSetting.h"

#include "SettingsKey.h"
#include "platform/Registry.h"

namespace {

QString stored(platform::registry::Hive hive)
{
    const std::string keyPath = registryKeyPath.toStdString();
    if (!platform::registry::keyExists(hive, keyPath)) {
        return {};
    }
    const std::optional<std::string> value =
        platform::registry::readString(hive, keyPath, "AgenteActualizacion");
    return value ? QString::fromStdString(*value).trimmed() : QString();
}

} // namespace

QString updateAgentName()
{
    // A user cannot take the installation from the machine's agent: writes of their own would be
    // refused there anyway.
    if (const QString machine = stored(platform::registry::Hive::LocalMachine);
        !machine.isEmpty()) {
        return machine;
    }
    if (const QString fromEnvironment = qEnvironmentVariable("VOLTARI_UPDATE_AGENT").trimmed();
        !fromEnvironment.isEmpty()) {
        return fromEnvironment;
    }
    return stored(platform::registry::Hive::CurrentUser);
}
