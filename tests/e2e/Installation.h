#pragma once

#include "ProgramBoxes.h"
#include "RunningProgram.h"
#include "platform/TopLevelWindows.h"
#include "shared/AppInstances.h"
#include "shared/LaunchIdentity.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// The version the stand-in database gives schema EMPRESA1, and so the release a run fetches.
inline const QString empresaVersion = QStringLiteral("10.2.0.1");
inline const QString selectionTitle = QStringLiteral("Configuración de base de datos");
inline const QString repositoryUpdater =
    QStringLiteral("repository/BREVANT-BOOTSTRAP/APP/Voltari.bootstrap/Voltari.bootstrap.exe");

// A workstation in the test's sandbox: the installation that `cmake --install` lays out, a
// profile whose TNSNAMES.ORA (at the selection dialog's default place) names the stand-in
// database STANDIN, and a folder of its own on the nginx site as the update service, holding a
// release of the stand-in ERP client published for EMPRESA1's version (files with a folder
// named "limited" in their path come at 8 MB/s, as over a slow line). The programs the test
// starts, and the programs those leave behind, are ended with the test.
class Installation : public testing::Test {
public:
    // The user's roaming data folder (the run log's and the TNS file's), '/' throughout.
    static QString roamingFolder();

protected:
    void SetUp() override;
    void TearDown() override;

    // Publishes the release folder (APP/brevant.exe, APP/lib/reportes.dll, APP/LEEME.txt and
    // whatever the test added) as the site's release for the version of a schema (EMPRESA1 is
    // at empresaVersion, EMPRESA2 and EMPRESA3 at the next releases).
    void publish(const QString& version = empresaVersion,
                 const QString& schema = QStringLiteral("EMPRESA1")) const;
    void addToRelease(const QString& fileUri, const QByteArray& content) const;
    // Replaces a published file on the site, so that it no longer matches its recipe.
    void damageOnSite(const QString& fileUri, const QByteArray& content) const;
    // Changes the entry of a published file in the site's recipe of empresaVersion.
    void editPublishedArtefact(const QString& fileUri,
                               const std::function<void(QJsonObject&)>& edit) const;
    // Points the update service at a port on 127.0.0.1 where nothing listens.
    static void serviceStopped();

    // Starts the installation's launcher, through fStartedThrough when that is set.
    std::unique_ptr<RunningProgram> launch(const std::vector<std::string>& arguments) const;

    // A registered process running `exeName` other than `other`, waiting up to 30 s; 0 when
    // none appeared.
    platform::ProcessId waitForRegistered(const QString& exeName,
                                          platform::ProcessId other = 0) const;
    QList<platform::ProcessId> registered(const QString& exeName) const;
    // The updater's selection dialog: waits for it, checks that it is in front of the splash
    // with the keyboard focus, confirms it with Return (its OK button is the default one) and
    // gives the updater's process id.
    platform::ProcessId confirmSelection(platform::ProcessId otherUpdater = 0) const;
    // Waits for the stand-in client's window and answers its process id; 0 when none appeared.
    platform::ProcessId waitForClient() const;
    // The lines the stand-in client reported (param=..., cwd=..., path=...).
    QStringList clientReport() const;
    void forgetClientReport() const;

    // The bytes of the program a running process runs.
    static QByteArray runningProgram(platform::ProcessId pid);
    // The path of that program, canonical ('/' throughout); empty when it cannot be told.
    static QString programPath(platform::ProcessId pid);
    // The environment entries that give a program a session of its own, whose instance registry
    // is in sessionRegistryFolder(folder).
    static std::vector<std::string> sessionEnvironment(const QString& folder);
    static QString sessionRegistryFolder(const QString& folder);

    QString fRoot;
    QString fRelease;
    QString fSite;
    QString fServiceUrl;
    // The site's access log (see scripts/update-site).
    QString fSiteLog;
    QString fReport;
    // A program and its options that start the launcher in their place (setpriv, to run it as
    // another user); empty: the launcher is started directly.
    std::vector<std::string> fStartedThrough;
    const TAppInstances fInstances{appInstanceId};
};
