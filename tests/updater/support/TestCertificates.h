#pragma once

#include "TestFiles.h"
#include "TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>
#include <string>

// Certificates for a TLS server on 127.0.0.1, made by the openssl program in a folder of the
// test's: `ca` is what a client is told to trust, `certificate` and `key` what the server
// presents. With its arguments in a list, so the same command runs on Windows.
struct TestCertificates {
    std::string ca;
    std::string certificate;
    std::string key;

    // A server certificate that vouches for itself, as a private server may have.
    static TestCertificates selfSigned()
    {
        const QString folder = QString::fromStdString(makeTestFolder("certificates").string());
        const TestCertificates made = inFolder(folder);
        run(folder, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                     QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                     QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                     QStringLiteral("-addext"), QStringLiteral("subjectAltName=") + serverNames,
                     QStringLiteral("-keyout"), QStringLiteral("server.key"),
                     QStringLiteral("-out"), QStringLiteral("server.pem")});
        return {made.certificate, made.certificate, made.key};
    }

    // A throwaway CA and a server certificate it signed.
    static TestCertificates signedByPrivateCa()
    {
        const QString folder = QString::fromStdString(makeTestFolder("certificates").string());
        run(folder, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                     QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                     QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=test-ca"),
                     QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                     QStringLiteral("ca.pem")});
        run(folder,
            {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
             QStringLiteral("-nodes"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
             QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
             QStringLiteral("server.csr")});
        writeTestFile(folder + QStringLiteral("/san.ext"),
                      "subjectAltName=" + serverNames.toLatin1() + '\n');
        run(folder,
            {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
             QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
             QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
             QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
             QStringLiteral("san.ext"), QStringLiteral("-out"), QStringLiteral("server.pem")});
        return inFolder(folder);
    }

private:
    // The address also as a DNS name: Windows' TLS matches a server's names against the DNS
    // names of its certificate only.
    static inline const QString serverNames = QStringLiteral("DNS:127.0.0.1,IP:127.0.0.1");

    static TestCertificates inFolder(const QString& folder)
    {
        return {(folder + QStringLiteral("/ca.pem")).toStdString(),
                (folder + QStringLiteral("/server.pem")).toStdString(),
                (folder + QStringLiteral("/server.key")).toStdString()};
    }

    // A configuration of its own: a Windows build of openssl looks for its default one where it
    // was built.
    static void run(const QString& folder, QStringList arguments)
    {
        if (arguments.first() == QStringLiteral("req")) {
            writeTestFile(folder + QStringLiteral("/req.cnf"),
                          "[req]\ndistinguished_name = name\n[name]\n");
            arguments << QStringLiteral("-config") << QStringLiteral("req.cnf");
        }
        QProcess openssl;
        openssl.setWorkingDirectory(folder);
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"), arguments);
        const bool finished = openssl.waitForFinished(60000);
        if (!finished || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
            throw std::runtime_error("openssl " + arguments.join(u' ').toStdString() +
                                     " failed: " + openssl.readAll().toStdString());
        }
    }
};
