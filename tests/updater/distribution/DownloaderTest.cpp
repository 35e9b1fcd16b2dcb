#include "LocalHttpServer.h"
#include "ReleasePublisher.h"
#include "RunningProgram.h"
#include "SplashRecorder.h"
#include "TestFiles.h"
#include "TestSandbox.h"
#include "Waiting.h"
#include "distribution/ClientRest.h"
#include "distribution/FileManager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <atomic>
#include <gtest/gtest.h>
#include <httplib.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

QStringList allFiles(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(QDir(folder).relativeFilePath(it.next()));
    }
    files.sort();
    return files;
}

// An installation with an empty repository and an update site, published from three files,
// served on 127.0.0.1. Routes for faults can be added before the site is started.
class Downloader : public testing::Test {
protected:
    void SetUp() override
    {
        const QString work = QString::fromStdString(makeTestFolder("downloads").string());
        fRoot = work + QStringLiteral("/install/");
        fSite = work + QStringLiteral("/site");
        qputenv("VOLTARI_PATH", (fRoot + QStringLiteral("boot/shared")).toUtf8());
        const QString release = work + QStringLiteral("/release");
        writeTestFile(release + QStringLiteral("/APP/brevant.exe"), QByteArray(300 * 1024, 'c'));
        writeTestFile(release + QStringLiteral("/APP/lib/core.dll"), "core library");
        writeTestFile(release + QStringLiteral("/APP/readme.txt"), "read me");
        TReleasePublisher publisher{QStringLiteral("BREVANT"), QStringLiteral("Imbriq ERP"),
                                    QStringLiteral("10.2"), QStringLiteral("ERP"),
                                    QStringLiteral("77")};
        publisher.publish(release, fSite);
        fServer.routes().set_mount_point("/platform-api/rest", fSite.toStdString());
    }

    QString serviceUrl() const
    {
        return QString::fromStdString(fServer.baseUrl()) + QStringLiteral("platform-api/rest/");
    }

    TReceitaRestResult recipe()
    {
        TClientRest client(serviceUrl());
        return client.getReceita(QStringLiteral("BREVANT"), QStringLiteral("10.2"));
    }

    QStringList sync(const TReceitaRestResult& receita)
    {
        TFileManager manager;
        TClientRest client(serviceUrl());
        return client.downloadFileThread(receita, manager);
    }

    QString repositoryFile(const QString& fileUri) const
    {
        return fRoot + QStringLiteral("repository/") + fileUri;
    }

    QString fRoot;
    QString fSite;
    LocalHttpServer fServer;
};

TEST_F(Downloader, FetchesEveryArtefactWithItsCompanion)
{
    fServer.start();
    const TReceitaRestResult receita = recipe();
    ASSERT_EQ(receita.artefatos.size(), 3);
    EXPECT_EQ(sync(receita), QStringList());
    const TFileManager manager;
    for (const TSQLArtefato& artefato : receita.artefatos) {
        EXPECT_EQ(readTestFile(repositoryFile(artefato.fileUri)),
                  readTestFile(fSite + QStringLiteral("/file/download/") + artefato.fileUri));
        EXPECT_TRUE(manager.isValidCheckSumSHA1(artefato.fileUri, artefato.sha1));
    }
    EXPECT_EQ(allFiles(fRoot + QStringLiteral("repository")),
              (QStringList{QStringLiteral("APP/brevant.exe"), QStringLiteral("APP/brevant.sha1"),
                           QStringLiteral("APP/lib/core.dll"), QStringLiteral("APP/lib/core.sha1"),
                           QStringLiteral("APP/readme.sha1"), QStringLiteral("APP/readme.txt")}));
}

TEST_F(Downloader, WhenEverythingIsPresentOnlyTheAnalysisIsShown)
{
    fServer.start();
    const TReceitaRestResult receita = recipe();
    ASSERT_EQ(sync(receita), QStringList());
    const int requests = fServer.requestCount();

    const SplashRecorder splash;
    EXPECT_EQ(sync(receita), QStringList());
    EXPECT_EQ(fServer.requestCount(), requests);
    EXPECT_EQ(splash.lines, (QStringList{QStringLiteral("Analizando Artefactos...|new|0|0"),
                                         QStringLiteral("Analizando 1 de 3 Artefatos|same|0|3"),
                                         QStringLiteral("Analizando 2 de 3 Artefatos|same|0|3"),
                                         QStringLiteral("Analizando 3 de 3 Artefatos|same|0|3")}));

    const SplashRecorder empty;
    EXPECT_EQ(sync(TReceitaRestResult()), QStringList());
    EXPECT_EQ(empty.lines, QStringList{QStringLiteral("Analizando Artefactos...|new|0|0")});
}

TEST_F(Downloader, OneMissingArtefactShowsTheProgressOfOneTask)
{
    fServer.beforeRouting([](const httplib::Request&, httplib::Response&) {
        std::this_thread::sleep_for(200ms);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    fServer.start();
    const TReceitaRestResult receita = recipe();
    ASSERT_EQ(sync(receita), QStringList());
    QFile::remove(repositoryFile(receita.artefatos[1].fileUri));

    const SplashRecorder splash;
    EXPECT_EQ(sync(receita), QStringList());
    ASSERT_GE(splash.lines.size(), 7);
    EXPECT_EQ(splash.lines.mid(0, 5),
              (QStringList{QStringLiteral("Analizando Artefactos...|new|0|0"),
                           QStringLiteral("Analizando 1 de 3 Artefatos|same|0|3"),
                           QStringLiteral("Analizando 2 de 3 Artefatos|same|1|3"),
                           QStringLiteral("Analizando 3 de 3 Artefatos|same|1|3"),
                           QStringLiteral("Bajando Artefactos...|new|0|0")}));
    const QStringList progress = splash.lines.mid(5);
    EXPECT_TRUE(
        progress.first().startsWith(QStringLiteral("0/1 art. 0% [0 de 0 MB] 0 Kbps|same|0|")))
        << progress.first().toStdString();
    EXPECT_TRUE(progress.last().startsWith(QStringLiteral("1/1 art. 100% [0 de 0 MB] ")))
        << progress.last().toStdString();
    const qsizetype firstDone =
        progress.indexOf(QRegularExpression(QStringLiteral("1/1 art\\..*")));
    ASSERT_GT(firstDone, 0);
    for (qsizetype i = 0; i < progress.size(); ++i) {
        EXPECT_EQ(progress[i].startsWith(QStringLiteral("1/1 art.")), i >= firstDone) << i;
    }
}

struct FaultCase {
    const char* name;
    // Answers the request for APP/lib/core.dll.
    std::function<void(httplib::Response&)> answer;
};

class DownloadFault : public Downloader, public testing::WithParamInterface<FaultCase> {};

TEST_P(DownloadFault, AFailedArtefactIsListedAndThePreviousFileStays)
{
    const std::string faulty = "/platform-api/rest/file/download/APP/lib/core.dll";
    bool faultOn = false;
    fServer.beforeRouting([&](const httplib::Request& request, httplib::Response& response) {
        if (faultOn && request.path == faulty) {
            GetParam().answer(response);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    fServer.start();
    TReceitaRestResult receita = recipe();
    ASSERT_EQ(sync(receita), QStringList());

    // A new release changes the library; its download fails.
    faultOn = true;
    receita.artefatos[1].sha1 = QStringLiteral("0123456789ABCDEF0123456789ABCDEF01234567");
    const QByteArray before = readTestFile(repositoryFile(QStringLiteral("APP/lib/core.dll")));
    const QByteArray companion = readTestFile(repositoryFile(QStringLiteral("APP/lib/core.sha1")));
    EXPECT_EQ(sync(receita), QStringList{QStringLiteral("  core *SHA1 ERROR!")});
    EXPECT_EQ(readTestFile(repositoryFile(QStringLiteral("APP/lib/core.dll"))), before);
    EXPECT_EQ(readTestFile(repositoryFile(QStringLiteral("APP/lib/core.sha1"))), companion);
    EXPECT_EQ(allFiles(fRoot + QStringLiteral("repository/APP/lib")),
              (QStringList{QStringLiteral("core.dll"), QStringLiteral("core.sha1")}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadFault,
    testing::Values(FaultCase{"NotFoundPage",
                              [](httplib::Response& response) {
                                  response.status = 404;
                                  response.set_content("<html>404</html>", "text/html");
                              }},
                    FaultCase{"WrongBytes",
                              [](httplib::Response& response) {
                                  response.set_content("other bytes", "application/octet-stream");
                              }},
                    FaultCase{"CutTransfer",
                              [](httplib::Response& response) {
                                  response.set_content_provider(
                                      100000, "application/octet-stream",
                                      [](size_t offset, size_t, httplib::DataSink& sink) {
                                          if (offset > 0) {
                                              return false;
                                          }
                                          const std::string part(1000, 'x');
                                          sink.write(part.data(), part.size());
                                          return true;
                                      });
                              }}),
    [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

TEST_F(Downloader, AnUpdaterKilledMidTransferLeavesNoCutFileAndTheNextRunCompletes)
{
    // The first request for brevant.exe gets half its bytes, then the transfer stalls until the
    // test lets it go.
    const QByteArray body = readTestFile(fSite + QStringLiteral("/file/download/APP/brevant.exe"));
    std::atomic_bool stall{true};
    std::atomic_bool halfSent{false};
    // Also on a failed assertion: the server cannot stop while a transfer stalls.
    const auto release = qScopeGuard([&] { stall = false; });
    fServer.beforeRouting([&](const httplib::Request& request, httplib::Response& response) {
        if (!stall || request.path != "/platform-api/rest/file/download/APP/brevant.exe") {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        response.set_content_provider(static_cast<size_t>(body.size()), "application/octet-stream",
                                      [&](size_t offset, size_t, httplib::DataSink& sink) {
                                          if (offset == 0) {
                                              sink.write(body.constData(),
                                                         static_cast<size_t>(body.size() / 2));
                                              halfSent = true;
                                              return true;
                                          }
                                          while (stall) {
                                              std::this_thread::sleep_for(10ms);
                                          }
                                          return false;
                                      });
        return httplib::Server::HandlerResponse::Handled;
    });
    fServer.start();

    const QString partial = repositoryFile(QStringLiteral("APP/brevant.exe.download"));
    RunningProgram updater(VOLTARI_FETCH_PATH, {serviceUrl().toStdString(), "BREVANT", "10.2"});
    // Bytes still in the process's write buffer count as not written; some must be on the disk.
    ASSERT_TRUE(waitUntil([&] { return halfSent && QFileInfo(partial).size() > 0; }, 20s));
    updater.kill();
    stall = false;

    EXPECT_EQ(allFiles(fRoot + QStringLiteral("repository")),
              QStringList{QStringLiteral("APP/brevant.exe.download")});
    EXPECT_LE(QFileInfo(partial).size(), body.size() / 2);

    const TReceitaRestResult receita = recipe();
    EXPECT_EQ(sync(receita), QStringList());
    const TFileManager manager;
    for (const TSQLArtefato& artefato : receita.artefatos) {
        EXPECT_EQ(readTestFile(repositoryFile(artefato.fileUri)),
                  readTestFile(fSite + QStringLiteral("/file/download/") + artefato.fileUri));
        EXPECT_TRUE(manager.isValidCheckSumSHA1(artefato.fileUri, artefato.sha1));
    }
    EXPECT_FALSE(QFileInfo::exists(partial));
}

TEST_F(Downloader, TheLastTasksFailureIsReportedToo)
{
    fServer.start();
    TReceitaRestResult receita = recipe();
    receita.artefatos[2].fileUri = QStringLiteral("APP/not-published.txt");
    EXPECT_EQ(sync(receita), QStringList{QStringLiteral("  readme *SHA1 ERROR!")});
    EXPECT_FALSE(QFileInfo::exists(repositoryFile(QStringLiteral("APP/not-published.txt"))));
}

TEST_F(Downloader, AHostileFileUriWritesNothingOutsideTheRepository)
{
    fServer.start();
    TReceitaRestResult receita = recipe();
    const QString outside = QString::fromStdString(makeTestFolder("outside").string());
    receita.artefatos[0].fileUri = QStringLiteral("../../../outside/brevant.exe");
    receita.artefatos[2].fileUri = outside + QStringLiteral("/readme.txt");
    EXPECT_EQ(sync(receita), (QStringList{QStringLiteral("  brevant *SHA1 ERROR!"),
                                          QStringLiteral("  readme *SHA1 ERROR!")}));
    EXPECT_EQ(allFiles(outside), QStringList());
    EXPECT_EQ(allFiles(fRoot), (QStringList{QStringLiteral("repository/APP/lib/core.dll"),
                                            QStringLiteral("repository/APP/lib/core.sha1")}));
}

TEST_F(Downloader, SingleFileDownloadChecksOnlyWhenGivenASize)
{
    fServer.start();
    const TReceitaRestResult receita = recipe();
    const TSQLArtefato& exe = receita.artefatos[0];
    const QString target = QString::fromStdString(makeTestFolder("single").string()) +
                           QStringLiteral("/sub/brevant.exe");
    TClientRest client(serviceUrl());
    {
        const SplashRecorder splash;
        EXPECT_TRUE(client.GetInetFileStream(exe.fileUri, target, 0, QString()));
        EXPECT_EQ(splash.lines, QStringList());
    }
    EXPECT_EQ(readTestFile(target),
              readTestFile(fSite + QStringLiteral("/file/download/APP/brevant.exe")));
    EXPECT_EQ(readTestFile(TFileManager::companionPath(target)), exe.sha1.toUtf8());

    writeTestFile(target, "kept");
    try {
        client.GetInetFileStream(exe.fileUri, target, exe.filesize, QStringLiteral("00"));
        FAIL() << "a corrupt download passed";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  QStringLiteral("¡¡Archivos ") + target + QStringLiteral(" Corrompido!!"));
    }
    EXPECT_EQ(readTestFile(target), QByteArray("kept"));

    const SplashRecorder splash;
    EXPECT_TRUE(client.GetInetArtefato(exe, target));
    EXPECT_EQ(readTestFile(target),
              readTestFile(fSite + QStringLiteral("/file/download/APP/brevant.exe")));
}

} // namespace
