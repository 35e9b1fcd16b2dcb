#pragma once

#include "TestFiles.h"
#include "TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <cstdlib>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

// Certificates for a TLS server on 127.0.0.1, made by the openssl program in a folder of the
// test's: `ca` is what a client is told to trust, `certificate` and `key` what the server
// presents. Every name is whole and quoted, so the same command runs in Windows' shell.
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
                     QStringLiteral("-keyout"), QString::fromStdString(made.key),
                     QStringLiteral("-out"), QString::fromStdString(made.certificate)});
        return {made.certificate, made.certificate, made.key};
    }

    // A throwaway CA and a server certificate it signed.
    static TestCertificates signedByPrivateCa()
    {
        const QString folder = QString::fromStdString(makeTestFolder("certificates").string());
        const TestCertificates made = inFolder(folder);
        const QString caKey = folder + QStringLiteral("/ca.key");
        const QString request = folder + QStringLiteral("/server.csr");
        const QString names = folder + QStringLiteral("/san.ext");
        run(folder, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                     QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                     QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=test-ca"),
                     QStringLiteral("-keyout"), caKey, QStringLiteral("-out"),
                     QString::fromStdString(made.ca)});
        run(folder, {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                     QStringLiteral("-nodes"), QStringLiteral("-subj"),
                     QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-keyout"),
                     QString::fromStdString(made.key), QStringLiteral("-out"), request});
        writeTestFile(names, "subjectAltName=" + serverNames.toLatin1() + '\n');
        run(folder, {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request,
                     QStringLiteral("-CA"), QString::fromStdString(made.ca),
                     QStringLiteral("-CAkey"), caKey, QStringLiteral("-CAcreateserial"),
                     QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                     names, QStringLiteral("-out"), QString::fromStdString(made.certificate)});
        return made;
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

    // Through the shell rather than QProcess: Qt starts programs in a way ThreadSanitizer does
    // not follow, which then reports races in the threads a test starts afterwards. A
    // configuration of its own: a Windows build of openssl looks for its default one where it
    // was built.
    static void run(const QString& folder, QStringList arguments)
    {
        if (arguments.first() == QStringLiteral("req")) {
            const QString configuration = folder + QStringLiteral("/req.cnf");
            writeTestFile(configuration, "[req]\ndistinguished_name = name\n[name]\n");
            arguments << QStringLiteral("-config") << configuration;
        }
        QString command = QStringLiteral("openssl");
        for (const QString& argument : arguments) {
            command += QStringLiteral(" \"") + argument + u'"';
        }
        if (std::system(command.toLocal8Bit().constData()) != 0) {
            throw std::runtime_error("the test certificates could not be made: " +
                                     command.toStdString());
        }
    }
};
