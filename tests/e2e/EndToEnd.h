#pragma once

#include "AdoptedProcesses.h"
#include "Installation.h"
#include "TestFiles.h"
#include "distribution/FileManager.h"
#include "shared/LaunchIdentity.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <chrono>
#include <string>
#include <vector>

// The desktop shortcut starts the launcher with these.
inline const std::vector<std::string> shortcutArguments{"/LOGONDATABASE=STANDIN",
                                                        "/SCHEMA=EMPRESA1"};
inline const QStringList releaseFiles{QStringLiteral("APP/brevant.exe"),
                                      QStringLiteral("APP/lib/reportes.dll"),
                                      QStringLiteral("APP/LEEME.txt")};

// Pseudo-random bytes that no compression shrinks; each stream number gives the same bytes in
// every run, so a failure can be repeated.
inline QByteArray randomBytes(qsizetype size, quint32 stream)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator(stream).fillRange(reinterpret_cast<quint32*>(bytes.data()),
                                       size / static_cast<qsizetype>(sizeof(quint32)));
    return bytes;
}

// Each expected line starts a line of `lines`, in this order.
inline void expectInOrder(const QStringList& lines, const QStringList& starts)
{
    qsizetype at = 0;
    for (const QString& start : starts) {
        while (at < lines.size() && !lines[at].startsWith(start)) {
            ++at;
        }
        ASSERT_LT(at, lines.size()) << "not found (in this order): " << start.toStdString() << "\n"
                                    << lines.join(u'\n').toStdString();
    }
}

// An installation started as its users start it, with the checks of a run that ended well.
class EndToEnd : public Installation {
protected:
    QString versionFolder() const { return fRoot + QStringLiteral("boot/") + empresaVersion; }

    // A start from the desktop shortcut whose selection the user confirms: the launcher hands
    // over, the updater brings the release in and starts the client, then ends with exit code
    // 0. Answers the client's process id.
    platform::ProcessId runToClient(const std::vector<std::string>& arguments = shortcutArguments)
    {
        auto launcher = launch(arguments);
        EXPECT_EQ(launcher->waitForExit(std::chrono::seconds(30)), 0);
        const platform::ProcessId updater = confirmSelection();
        const platform::ProcessId client = waitForClient();
        EXPECT_NE(client, 0u) << "the client's window did not appear";
        EXPECT_EQ(adopted::waitForExit(updater, std::chrono::seconds(30)), 0);
        return client;
    }

    // A shortcut of the workstation for another company, whose schema has its own version.
    static std::vector<std::string> shortcutFor(const char* schema)
    {
        return {"/LOGONDATABASE=STANDIN", std::string("/SCHEMA=") + schema};
    }

    // Two later releases, 10.2.0.2 for EMPRESA2 and 10.2.0.3 for EMPRESA3, each published and
    // started to its client, which then ends: two newer version folders than the first.
    void runTwoLaterReleases()
    {
        publish(QStringLiteral("10.2.0.2"), QStringLiteral("EMPRESA2"));
        adopted::end(runToClient(shortcutFor("EMPRESA2")));
        publish(QStringLiteral("10.2.0.3"), QStringLiteral("EMPRESA3"));
        adopted::end(runToClient(shortcutFor("EMPRESA3")));
    }

    // The client ran from the version folder with the shortcut's parameters, the token and
    // " /MONITOR".
    void expectClientOfTheVersionFolder(platform::ProcessId client)
    {
        EXPECT_EQ(
            clientReport().mid(0, 5),
            (QStringList{QStringLiteral("param=/LOGONDATABASE=STANDIN"),
                         QStringLiteral("param=/SCHEMA=EMPRESA1"),
                         QStringLiteral("param=") + launchToken, QStringLiteral("param=/MONITOR"),
                         QStringLiteral("cwd=") + versionFolder()}));
        EXPECT_EQ(programPath(client),
                  QFileInfo(versionFolder() + QStringLiteral("/brevant.exe")).canonicalFilePath());
    }

    void expectReleaseLaidOut()
    {
        for (const QString& fileUri : releaseFiles) {
            const QByteArray released = readTestFile(fRelease + u'/' + fileUri);
            EXPECT_EQ(readTestFile(fRoot + QStringLiteral("repository/") + fileUri), released)
                << fileUri.toStdString();
            EXPECT_EQ(readTestFile(versionFolder() + u'/' + QFileInfo(fileUri).fileName()),
                      released)
                << fileUri.toStdString();
        }
    }

    // The site's answers for a path, in order: status, body bytes sent and the request's Range.
    struct Served {
        int status;
        qint64 bytes;
        QString range;
    };
    std::vector<Served> servedFor(const QString& path) const
    {
        std::vector<Served> served;
        for (const QString& line : QString::fromUtf8(readTestFile(fSiteLog)).split(u'\n')) {
            const QStringList fields = line.split(u' ');
            if (fields.size() >= 4 && fields[0].endsWith(path)) {
                served.push_back({fields[1].toInt(), fields[2].toLongLong(),
                                  fields[3].mid(1, fields[3].size() - 2)});
            }
        }
        return served;
    }

    // The local store passes SQLite's own check, read without writing it.
    void expectStoreWhole() const
    {
        const QString checker = QStringLiteral("integrity");
        {
            QSqlDatabase store = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), checker);
            store.setDatabaseName(fRoot + QStringLiteral("boot/shared/Voltari.db3"));
            store.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            ASSERT_TRUE(store.open());
            QSqlQuery check(store);
            ASSERT_TRUE(check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next());
            EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok"));
        }
        QSqlDatabase::removeDatabase(checker);
    }

    // The installed updater with a few bytes more: a program that runs like it and can be told
    // apart from it.
    QByteArray renewedUpdater() const
    {
        return readTestFile(fRoot + repositoryUpdater) + QByteArrayLiteral("\nrenewed updater\n");
    }

    // Puts `bytes` in the repository as the updater with the SHA-1 companion the updater
    // writes for it, as a download (or whoever copies a file there and writes its companion)
    // leaves it.
    void putRepositoryUpdater(const QByteArray& bytes) const
    {
        writeTestFile(fRoot + repositoryUpdater, bytes);
        writeTestFile(TFileManager::companionPath(fRoot + repositoryUpdater),
                      TFileManager::FileSHA1(fRoot + repositoryUpdater).toUpper().toLatin1());
    }
};
