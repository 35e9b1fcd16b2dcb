#pragma once

#include "shared/SettingsKey.h"

#include <QString>

// Hosts and files that administrators may point elsewhere. Each is an environment variable,
// else a value under the settings key of the user's store, else a built-in default.
class TVoltariSettings final {
public:
    TVoltariSettings() = delete;

    // From now on the values come from the machine's store instead of the user's: the update
    // agent acts for every user of the machine and takes its settings from the administrators.
    static void useMachineStore();

    // The update service's port where a configuration names none.
    static constexpr qint32 defaultServicePort = 8180;

    // The update service, ending in "/" (VOLTARI_SERVICE_URL, "ServicoAppUrl").
    static QString serviceAppUrl();
    // The ip of a new host configuration: http and a host, no port, no path
    // (VOLTARI_DEFAULT_SERVER, "DefaultServerAddress").
    static QString defaultServerAddress();
    // The e-invoicing product's public page, offered when a schema's application cannot be
    // (VOLTARI_PRODUCT_PAGE_URL, "ProductPageUrl").
    static QString productPageUrl();
    // An extra CA certificate file for a private update server; empty for the system's trusted
    // certificates only (VOLTARI_CA_FILE, "CaCertificateFile").
    static QString caCertificateFile();
    // The proxy of the updater's requests, "http://[user[:password]@]host:port" or
    // "socks5://..."; empty for the system's proxy (VOLTARI_PROXY_URL, "ProxyUrl").
    static QString proxyUrl();
    // The proxy's password when the proxy address names a user without one: the value
    // "ProxyPassword" where the system can keep it protected for the user (Windows). Never
    // logged or shown.
    static QString proxyPassword();
    // The Ed25519 public key that signs recipes: the base64 of its 32 bytes, or a PEM public
    // key; empty when recipes are taken unsigned (VOLTARI_RECIPE_PUBLIC_KEY, "RecipePublicKey").
    // A value in the machine's store comes first, before the environment and the user's store.
    static QString recipePublicKey();

    // How many version folders stay under boot after a hand-over to the ERP client, the
    // current one included (VOLTARI_VERSIONS_TO_KEEP, "VersionesAConservar"); a value below 1
    // or that is no number means the default.
    static constexpr int defaultVersionsToKeep = 2;
    static int versionsToKeep();

    // How long an updater waits for another program that writes the same installation (another
    // session of the user, another user of a shared root) before it gives up, in seconds
    // (VOLTARI_INSTALLATION_WAIT, "EsperaInstalacion"); a value below 1 or that is no number
    // means the default.
    static constexpr int defaultInstallationWaitSeconds = 900;
    static int installationWaitSeconds();

    // The Qt SQL driver that speaks to Oracle (VOLTARI_ORACLE_DRIVER, "OracleDriver"): by
    // default QOCI where the build ships Qt's Oracle driver (Windows), QPSQL and the PostgreSQL
    // stand-in elsewhere.
    static QString oracleDriver();
    // The account every Oracle logon uses (VOLTARI_ORACLE_USER, "OracleUser").
    static QString oracleUser();
    // Its password: VOLTARI_ORACLE_PASSWORD, else the value "OraclePassword" where the system
    // can keep it protected for the user (Windows), else the built-in one. Never read from a
    // store that holds it in clear; never logged or shown.
    static QString oraclePassword();
};
