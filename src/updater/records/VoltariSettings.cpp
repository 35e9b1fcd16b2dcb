/*
 * Looks a setting up afresh at each call: first the environment variable, then the registry value
 * under registryKeyPath, then a built-in default. The helper setting() does this for the plain
 * texts, and positiveSetting() adds a number check on top. The hive it reads is shared by the
 * whole process, so useMachineStore() has to run before the reads it is meant to affect. The
 * recipe key and the two passwords take paths of their own.
 */
#include "VoltariSettings.h"

#include "platform/ProtectedSecret.h"
#include "platform/Registry.h"

#include <atomic>

namespace {

// Atomic because a setting may be read on one thread while another switches the hive.
std::atomic<platform::registry::Hive> gHive{platform::registry::Hive::CurrentUser};

// Empty text counts as not set at both steps, so a variable set to nothing cannot blank out a
// stored value.
QString setting(const char* variable, const QString& valueName, const QString& defaultValue)
{
    if (const QString fromEnvironment = qEnvironmentVariable(variable);
        !fromEnvironment.isEmpty()) {
        return fromEnvironment;
    }
    // Copied once, so that the existence check and the read below use the same hive even if it is
    // switched in between.
    const platform::registry::Hive hive = gHive;
    const std::string keyPath = registryKeyPath.toStdString();
    // Reading a missing key would make it, which the machine's store refuses to most accounts.
    if (hive == platform::registry::Hive::LocalMachine &&
        !platform::registry::keyExists(hive, keyPath)) {
        return defaultValue;
    }
    const std::optional<std::string> stored =
        platform::registry::readString(hive, keyPath, valueName.toStdString());
    return stored && !stored->empty() ? QString::fromStdString(*stored) : defaultValue;
}

// A whole number of at least 1; anything else means the default.
int positiveSetting(const char* variable, const QString& valueName, int defaultValue)
{
    bool isNumber = false;
    // A bad variable hides the stored value instead of falling back to it: with "abc" in the
    // environment and "4" stored, the result is defaultValue. " 5 " gives 5; "0", "2.5" and a
    // number too large for int give the default.
    const int value = setting(variable, valueName, QString()).trimmed().toInt(&isNumber);
    return isNumber && value >= 1 ? value : defaultValue;
}

} // namespace

void TVoltariSettings::useMachineStore()
{
    gHive = platform::registry::Hive::LocalMachine;
}

QString TVoltariSettings::serviceAppUrl()
{
    // The port is filled into the default only; a configured URL is used as written.
    return setting("VOLTARI_SERVICE_URL", QStringLiteral("ServicoAppUrl"),
                   QStringLiteral("http://voltari.imbriq.com.br:%1/platform-api/rest/")
                       .arg(defaultServicePort));
}

QString TVoltariSettings::defaultServerAddress()
{
    return setting("VOLTARI_DEFAULT_SERVER", QStringLiteral("DefaultServerAddress"),
                   QStringLiteral("http://voltari.imbriq.com.br"));
}

QString TVoltariSettings::productPageUrl()
{
    return setting("VOLTARI_PRODUCT_PAGE_URL", QStringLiteral("ProductPageUrl"),
                   QStringLiteral("http://www.imbriq.com.br/nuvelix/"));
}

QString TVoltariSettings::caCertificateFile()
{
    return setting("VOLTARI_CA_FILE", QStringLiteral("CaCertificateFile"), QString());
}

QString TVoltariSettings::proxyUrl()
{
    return setting("VOLTARI_PROXY_URL", QStringLiteral("ProxyUrl"), QString());
}

QString TVoltariSettings::recipePublicKey()
{
    // The administrators' key binds every user of the machine: a user's own value or
    // environment is not looked at, so it can neither remove nor replace the key. Ignored
    // rather than required to match, so that a user's copy left from before a change of key
    // does not stop that user's updates.
    const std::string keyPath = registryKeyPath.toStdString();
    // Names the machine's hive outright, so the outcome does not depend on gHive.
    if (platform::registry::keyExists(platform::registry::Hive::LocalMachine, keyPath)) {
        if (const std::optional<std::string> machine = platform::registry::readString(
                platform::registry::Hive::LocalMachine, keyPath, "RecipePublicKey");
            machine && !machine->empty()) {
            return QString::fromStdString(*machine);
        }
    }
    return setting("VOLTARI_RECIPE_PUBLIC_KEY", QStringLiteral("RecipePublicKey"), QString());
}

QString TVoltariSettings::proxyPassword()
{
    // No environment variable is consulted here, and an empty result can mean that nothing is
    // stored.
    const std::optional<std::string> stored =
        platform::registry::readProtectedSecret(registryKeyPath.toStdString(), "ProxyPassword");
    return stored ? QString::fromStdString(*stored) : QString();
}

int TVoltariSettings::versionsToKeep()
{
    return positiveSetting("VOLTARI_VERSIONS_TO_KEEP", QStringLiteral("VersionesAConservar"),
                           defaultVersionsToKeep);
}

int TVoltariSettings::installationWaitSeconds()
{
    return positiveSetting("VOLTARI_INSTALLATION_WAIT", QStringLiteral("EsperaInstalacion"),
                           defaultInstallationWaitSeconds);
}

QString TVoltariSettings::oracleDriver()
{
    return setting("VOLTARI_ORACLE_DRIVER", QStringLiteral("OracleDriver"),
                   QStringLiteral(VOLTARI_DEFAULT_ORACLE_DRIVER));
}

QString TVoltariSettings::oracleUser()
{
    return setting("VOLTARI_ORACLE_USER", QStringLiteral("OracleUser"), QStringLiteral("BREVANT"));
}

QString TVoltariSettings::oraclePassword()
{
    // Repeats the environment step of setting(), which reads plain registry strings, whereas this
    // value is kept as a protected secret.
    if (const QString fromEnvironment = qEnvironmentVariable("VOLTARI_ORACLE_PASSWORD");
        !fromEnvironment.isEmpty()) {
        return fromEnvironment;
    }
    const std::optional<std::string> stored =
        platform::registry::readProtectedSecret(registryKeyPath.toStdString(), "OraclePassword");
    return stored && !stored->empty() ? QString::fromStdString(*stored) : QStringLiteral("KESTRUM");
}
