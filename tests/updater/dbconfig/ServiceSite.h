#pragma once

#include "LocalHttpServer.h"
#include "ReleasePublisher.h"
#include "TestFiles.h"
#include "TestSandbox.h"

#include <QString>
#include <httplib.h>

// An installation (VOLTARI_PATH) and an update site on 127.0.0.1 under "/master-api/rest/"
// that holds the recipe of BREVANT for the schema name as version, and the sample artefact the
// connection test downloads. Files of the site are found before any route, so a test that
// answers with routes of its own starts the server without the site.
class ServiceSite {
public:
    static inline const QString schema = QStringLiteral("ERPDEMO");
    static inline const QByteArray sample = QByteArray("sample library ") + QByteArray(4096, 's');

    ServiceSite()
    {
        const QString work = QString::fromStdString(makeTestFolder("service").string());
        qputenv("VOLTARI_PATH", (work + QStringLiteral("/install/boot/shared")).toUtf8());
        const QString release = work + QStringLiteral("/release");
        site = work + QStringLiteral("/site");
        writeTestFile(release + QStringLiteral("/BREVANT/APP/borlndmm/21.0/borlndmm-21.0.dll"),
                      sample);
        TReleasePublisher publisher{QStringLiteral("BREVANT"), QStringLiteral("Imbriq ERP"), schema,
                                    QStringLiteral("ERP"), QStringLiteral("77")};
        publisher.publish(release, site);
    }

    void start(bool withSite = true)
    {
        if (withSite) {
            server.routes().set_mount_point("/master-api/rest", site.toStdString());
        }
        server.start();
    }

    int port() const { return server.port(); }
    QString portText() const { return QString::number(server.port()); }
    // The service URL of the site, as the default service address.
    QString serviceUrl() const
    {
        return QString::fromStdString(server.baseUrl()) + QStringLiteral("master-api/rest/");
    }

    QString site;
    LocalHttpServer server;
};
