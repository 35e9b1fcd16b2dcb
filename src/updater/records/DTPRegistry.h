#pragma once

#include <QString>

// The settings the updater remembers between runs, under registryKeyPath in the user's store
// (and one value in the machine's). Every call opens the key, reads or writes one value and
// closes it again. A key that cannot be opened reads as the default and skips a write; a failed
// write and a stored value that is not a string raise platform::registry::RegistryError.
class TDTPRegistry final {
public:
    TDTPRegistry() = delete;

    // The stored value, or defaultValue when there is none. Creates the key when missing.
    static QString getUserValue(const QString& valueName, const QString& defaultValue);
    static void setUserValue(const QString& valueName, const QString& value);
    static void setMachineValue(const QString& valueName, const QString& value);

    // The last chosen schema, net service name and TNSNAMES.ORA path: empty when nothing is
    // stored, trimmed of blanks and control characters.
    static QString getBaseDados();
    static QString getDatabaseConection();
    static QString getTnsNamesFilePath();

    // Store the value as given, untrimmed.
    static void setBaseDados(const QString& schema);
    static void setDatabaseConection(const QString& netServiceName);
    static void setTnsNamesFilePath(const QString& path);
    // Machine-wide; skipped silently for a user without rights on the machine's store.
    static void setWindowsUser(const QString& userName);
    // "SI" for true, "NO" for false.
    static void setUtilizarUrlDoTNS(bool useUrlOfTns);
};
