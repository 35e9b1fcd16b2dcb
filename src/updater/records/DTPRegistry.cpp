/*
 * Reads and writes single named string values under registryKeyPath. The named getters go through
 * getUserValue with an empty default and then trimmedText, while the named setters pass their
 * value on unchanged, through setUserValue or setMachineValue, to the shared writeValue. Nothing
 * is cached here, so a getter reads the store again on each call.
 */
#include "DTPRegistry.h"

#include "TrimmedText.h"
#include "VoltariSettings.h"
#include "platform/Registry.h"

namespace {

namespace registry = platform::registry;

// These spellings are the names the values are stored under. Changing one leaves a value already
// written under the old name unread.
const QString baseDadosValue = QStringLiteral("BaseDados");
const QString databaseConectionValue = QStringLiteral("DatabaseConection");
const QString tnsNamesFilePathValue = QStringLiteral("TnsNamesFilePath");
const QString windowsUserValue = QStringLiteral("WindowsUser");
const QString utilizarUrlDoTnsValue = QStringLiteral("UtilizarUrlDoTNS");

void writeValue(registry::Hive hive, const QString& valueName, const QString& value)
{
    registry::writeString(hive, registryKeyPath.toStdString(), valueName.toStdString(),
                          value.toStdString());
}

} // namespace

QString TDTPRegistry::getUserValue(const QString& valueName, const QString& defaultValue)
{
    // Only a missing value gives the default. A stored empty string is returned as it is, unlike
    // in TVoltariSettings, where an empty value counts as missing.
    const std::optional<std::string> stored = registry::readString(
        registry::Hive::CurrentUser, registryKeyPath.toStdString(), valueName.toStdString());
    return stored ? QString::fromStdString(*stored) : defaultValue;
}

void TDTPRegistry::setUserValue(const QString& valueName, const QString& value)
{
    writeValue(registry::Hive::CurrentUser, valueName, value);
}

void TDTPRegistry::setMachineValue(const QString& valueName, const QString& value)
{
    writeValue(registry::Hive::LocalMachine, valueName, value);
}

QString TDTPRegistry::getBaseDados()
{
    // Trimming happens on reading because the setters store text untrimmed: a stored " ABC " comes
    // back as "ABC", and a value of blanks alone looks the same as a missing one.
    return trimmedText(getUserValue(baseDadosValue, QString()));
}

QString TDTPRegistry::getDatabaseConection()
{
    return trimmedText(getUserValue(databaseConectionValue, QString()));
}

QString TDTPRegistry::getTnsNamesFilePath()
{
    return trimmedText(getUserValue(tnsNamesFilePathValue, QString()));
}

void TDTPRegistry::setBaseDados(const QString& schema)
{
    setUserValue(baseDadosValue, schema);
}

void TDTPRegistry::setDatabaseConection(const QString& netServiceName)
{
    setUserValue(databaseConectionValue, netServiceName);
}

void TDTPRegistry::setTnsNamesFilePath(const QString& path)
{
    setUserValue(tnsNamesFilePathValue, path);
}

void TDTPRegistry::setWindowsUser(const QString& userName)
{
    setMachineValue(windowsUserValue, userName);
}

void TDTPRegistry::setUtilizarUrlDoTNS(bool useUrlOfTns)
{
    setUserValue(utilizarUrlDoTnsValue, useUrlOfTns ? QStringLiteral("SI") : QStringLiteral("NO"));
}
