#pragma once

#include "LocalHttpServer.h"
#include "OracleStandin.h"
#include "QtPrinting.h"
#include "ReleasePublisher.h"
#include "RunningProgram.h"
#include "TestFiles.h"
#include "TestSandbox.h"
#include "core/VoltariService.h"
#include "distribution/VoltariSQLite.h"
#include "shared/AppInstances.h"
#include "shared/LaunchIdentity.h"
#include "shared/MessageBox.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <httplib.h>

// The version the stand-in database gives schema EMPRESA1, and so the release its runs fetch.
inline const QString empresaVersion = QStringLiteral("10.2.0.1");

// An installation with an empty repository, the stand-in database as STANDIN, and a release of
// the stand-in ERP client (plus two files) published for EMPRESA1's version and served on
// 127.0.0.1 by a server the test starts.
class UpdateInstallation : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(useOracleStandin().contains(QStringLiteral("TNS_ADMIN")))
            << "the stand-in database is not running";
        TMessageBox::setPresenter([this](TMessageBox::Icon, const QString&, const QString& text) {
            fBoxes.append(text);
        });

        const QString work = QString::fromStdString(makeTestFolder("update").string());
        fRoot = work + QStringLiteral("/install/");
        fSite = work + QStringLiteral("/site");
        fReport = work + QStringLiteral("/client-report.txt");
        // The updater runs from boot/shared, so that folder always exists.
        QDir().mkpath(fRoot + QStringLiteral("boot/shared"));
        qputenv("VOLTARI_PATH", (fRoot + QStringLiteral("boot/shared/")).toUtf8());
        qputenv("BREVANT_STANDIN_REPORT", fReport.toUtf8());
        fRelease = work + QStringLiteral("/release");
        QDir().mkpath(fRelease + QStringLiteral("/APP/lib"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VOLTARI_STANDIN_PATH),
                                fRelease + QStringLiteral("/APP/brevant.exe")));
        writeTestFile(fRelease + QStringLiteral("/APP/lib/core.dll"), "core library");
        writeTestFile(fRelease + QStringLiteral("/APP/readme.txt"), "read me");
        publish(fRelease);
        fServer.routes().set_mount_point("/platform-api/rest", fSite.toStdString());
    }

    void TearDown() override
    {
        for (const platform::ProcessId pid : fInstances.ProcessIDs()) {
            killProcess(pid);
        }
        TMessageBox::setPresenter(nullptr);
    }

    void publish(const QString& release, const QString& version = empresaVersion) const
    {
        const TReleasePublisher publisher{
            QStringLiteral("BREVANT"),  QStringLiteral("Imbriq ERP"), version,
            QStringLiteral("EMPRESA1"), QStringLiteral("77"),         fSigningKeyFile};
        publisher.publish(release, fSite);
    }

    void startService()
    {
        fServer.start();
        useService(QString::fromStdString(fServer.baseUrl()));
    }
    static void useService(const QString& baseUrl)
    {
        qputenv("VOLTARI_SERVICE_URL", (baseUrl + QStringLiteral("platform-api/rest/")).toUtf8());
    }
    static void serviceDown()
    {
        useService(QStringLiteral("http://127.0.0.1:%1/").arg(closedLocalPort()));
    }

    // A service for EMPRESA1 on the stand-in; made after the environment is set.
    std::unique_ptr<TVoltariService> makeService()
    {
        auto service = std::make_unique<TVoltariService>(fInstances);
        service->OracleConfig().logonDatabase = QStringLiteral("STANDIN");
        service->OracleConfig().schema = QStringLiteral("EMPRESA1");
        return service;
    }

    TRetornoExecucao run() { return makeService()->updateRepository(QStringLiteral("EMPRESA1")); }

    QString versionFolder() const { return fRoot + QStringLiteral("boot/") + empresaVersion; }

    std::optional<TReceitaRestResult> storedRecipe() const
    {
        TVoltariSQLite store(nullptr, fRoot + QStringLiteral("boot/shared/Voltari.db3"));
        return store.getReceitaFromSQLite(QStringLiteral("BREVANT"), empresaVersion);
    }

    QString fRoot;
    QString fSite;
    QString fRelease;
    // The private key the site's recipes are signed with; empty: they are not.
    QString fSigningKeyFile;
    QString fReport;
    QStringList fBoxes;
    LocalHttpServer fServer;
    const TAppInstances fInstances{appInstanceId};
};
