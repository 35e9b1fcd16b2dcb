#include "LocalHttpServer.h"
#include "QtPrinting.h"
#include "RecipeKey.h"
#include "ReleasePublisher.h"
#include "RunningProgram.h"
#include "SizeLimitedFolder.h"
#include "SplashRecorder.h"
#include "TestFiles.h"
#include "TestSandbox.h"
#include "Waiting.h"
#include "distribution/ClientRest.h"
#include "distribution/FileManager.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <atomic>
#include <gtest/gtest.h>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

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

// The repository once every artefact of the test release is in place.
const QStringList publishedRepository{
    QStringLiteral("APP/brevant.exe"),  QStringLiteral("APP/brevant.exe.sha1"),
    QStringLiteral("APP/lib/core.dll"), QStringLiteral("APP/lib/core.dll.sha1"),
    QStringLiteral("APP/readme.txt"),   QStringLiteral("APP/readme.txt.sha1")};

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

    TDownloadOutcome syncOutcome(const TReceitaRestResult& receita)
    {
        TFileManager manager;
        TClientRest client(serviceUrl(), nullptr, fTransport);
        return client.downloadFileThread(receita, manager);
    }
    QStringList sync(const TReceitaRestResult& receita) { return syncOutcome(receita).failures; }

    // A failure worth another try (a cut transfer among them) waits only a moment here.
    static TTransportSettings quickRetries()
    {
        TTransportSettings transport = TTransportSettings::fromSettings();
        transport.firstRetryDelay = 10ms;
        return transport;
    }

    QString repositoryFile(const QString& fileUri) const
    {
        return fRoot + QStringLiteral("repository/") + fileUri;
    }

    // Every artefact of the recipe in the repository with the site's bytes and a companion that
    // vouches for them.
    void expectEveryArtefactAsPublished(const TReceitaRestResult& receita) const
    {
        const TFileManager manager;
        for (const TSQLArtefato& artefato : receita.artefatos) {
            EXPECT_EQ(readTestFile(repositoryFile(artefato.fileUri)),
                      readTestFile(fSite + QStringLiteral("/file/download/") + artefato.fileUri));
            EXPECT_TRUE(manager.isValidCheckSumSHA1(artefato.fileUri, artefato.sha1));
        }
    }

    QString fRoot;
    QString fSite;
    LocalHttpServer fServer;
    TTransportSettings fTransport = quickRetries();
};

TEST_F(Downloader, FetchesEveryArtefactWithItsCompanion)
{
    fServer.start();
    const TReceitaRestResult receita = recipe();
    ASSERT_EQ(receita.artefatos.size(), 3);
    EXPECT_EQ(sync(receita), QStringList());
    expectEveryArtefactAsPublished(receita);
    EXPECT_EQ(allFiles(fRoot + QStringLiteral("repository")), publishedRepository);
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

// Fewer bytes than the artefact has: more than its recipe size would end the transfer for
// good, not as a cut.
void cutAfterAFewBytes(httplib::Response& response)
{
    response.set_content_provider(100000, "application/octet-stream",
                                  [](size_t offset, size_t, httplib::DataSink& sink) {
                                      if (offset > 0) {
                                          return false;
                                      }
                                      const std::string part(5, 'x');
                                      sink.write(part.data(), part.size());
                                      return true;
                                  });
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
    const QByteArray companion =
        readTestFile(repositoryFile(QStringLiteral("APP/lib/core.dll.sha1")));
    const TDownloadOutcome outcome = syncOutcome(receita);
    EXPECT_EQ(outcome.failures, QStringList{QStringLiteral("  core *SHA1 ERROR!")});
    EXPECT_FALSE(outcome.diskFull);
    EXPECT_EQ(readTestFile(repositoryFile(QStringLiteral("APP/lib/core.dll"))), before);
    EXPECT_EQ(readTestFile(repositoryFile(QStringLiteral("APP/lib/core.dll.sha1"))), companion);
    EXPECT_EQ(allFiles(fRoot + QStringLiteral("repository/APP/lib")),
              (QStringList{QStringLiteral("core.dll"), QStringLiteral("core.dll.sha1")}));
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
                    FaultCase{"CutTransfer", cutAfterAFewBytes}),
    [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

struct Sha256Case {
    const char* name;
    // What the recipe says of APP/lib/core.dll's SHA-256, given the published one.
    std::function<QString(const QString& published)> sha256;
    bool accepted;
};

class DownloadSha256 : public Downloader, public testing::WithParamInterface<Sha256Case> {};

TEST_P(DownloadSha256, IsCheckedBesideTheSha1WhenTheRecipeCarriesIt)
{
    fServer.start();
    TReceitaRestResult receita = recipe();
    ASSERT_EQ(receita.artefatos.size(), 3);
    const QString published = receita.artefatos[1].sha256;
    ASSERT_EQ(published.size(), 64);
    receita.artefatos[1].sha256 = GetParam().sha256(published);

    // The SHA-1 is the file's in every row: only the SHA-256 tells the file apart.
    const TDownloadOutcome outcome = syncOutcome(receita);
    const QString library = repositoryFile(QStringLiteral("APP/lib/core.dll"));
    if (GetParam().accepted) {
        EXPECT_EQ(outcome.failures, QStringList());
        expectEveryArtefactAsPublished(receita);
    } else {
        // The line names the digest that refused the bytes.
        EXPECT_EQ(outcome.failures, QStringList{QStringLiteral("  core *SHA256 ERROR!")});
        EXPECT_FALSE(QFileInfo::exists(library));
        EXPECT_FALSE(QFileInfo::exists(repositoryFile(QStringLiteral("APP/lib/core.dll.sha1"))));
        EXPECT_FALSE(QFileInfo::exists(library + QStringLiteral(".download")));
    }

    // The single-file download checks it the same way.
    QFile::remove(library);
    TClientRest client(serviceUrl(), nullptr, fTransport);
    if (GetParam().accepted) {
        EXPECT_TRUE(client.GetInetArtefato(receita.artefatos[1], receita.artefatos[1].fileUri));
        EXPECT_EQ(readTestFile(library), "core library");
    } else {
        EXPECT_THROW(client.GetInetArtefato(receita.artefatos[1], receita.artefatos[1].fileUri),
                     std::runtime_error);
        EXPECT_FALSE(QFileInfo::exists(library));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadSha256,
    testing::Values(Sha256Case{"AsPublished", [](const QString& published) { return published; },
                               true},
                    Sha256Case{"InUpperCase",
                               [](const QString& published) { return published.toUpper(); }, true},
                    Sha256Case{"NotCarried", [](const QString&) { return QString(); }, true},
                    Sha256Case{"OfOtherBytes",
                               [](const QString& published) {
                                   return QString(published).replace(
                                       0, 1, published[0] == u'0' ? u'1' : u'0');
                               },
                               false}),
    [](const testing::TestParamInfo<Sha256Case>& info) { return info.param.name; });

TEST_F(Downloader, AFullDiskIsToldApartAndLeavesNoPartOfTheFileThatDidNotFit)
{
    fServer.start();
    const TReceitaRestResult receita = recipe();
    ASSERT_EQ(sync(receita), QStringList());
    // A small disk that holds what the repository has and little more.
    SizeLimitedFolder disk(fRoot + QStringLiteral("repository"), 2 * 1024 * 1024);
    if (!disk.mounted()) {
        GTEST_SKIP() << disk.refusal().toStdString();
    }
    QMap<QString, QByteArray> before;
    for (const QString& file : allFiles(fRoot + QStringLiteral("repository"))) {
        before.insert(file, readTestFile(repositoryFile(file)));
    }

    // A new release brings a file larger than the room left, after one that still fits.
    QByteArray large(4 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator(3).fillRange(reinterpret_cast<quint32*>(large.data()),
                                  large.size() / static_cast<qsizetype>(sizeof(quint32)));
    writeTestFile(fSite + QStringLiteral("/file/download/APP/data/a-small.txt"), "small");
    writeTestFile(fSite + QStringLiteral("/file/download/APP/data/large.bin"), large);
    TReceitaRestResult bigger = receita;
    for (const auto& [name, content] : {std::pair(QStringLiteral("a-small"), QByteArray("small")),
                                        std::pair(QStringLiteral("large"), large)}) {
        TSQLArtefato artefato;
        artefato.nome = name;
        artefato.extensao =
            name == QStringLiteral("large") ? QStringLiteral("bin") : QStringLiteral("txt");
        artefato.fileUri = QStringLiteral("APP/data/") + name + u'.' + artefato.extensao;
        artefato.sha1 =
            TFileManager::FileSHA1(fSite + QStringLiteral("/file/download/") + artefato.fileUri);
        artefato.filesize = content.size();
        bigger.artefatos.append(artefato);
    }
    const TDownloadOutcome full = syncOutcome(bigger);
    EXPECT_TRUE(full.diskFull);
    EXPECT_EQ(full.failures, QStringList{QStringLiteral("  large *SHA1 ERROR!")});
    // What was there is untouched, the file that fitted is in place, and of the one that did not
    // nothing stays to fill the disk.
    QStringList expected = before.keys();
    expected << QStringLiteral("APP/data/a-small.txt.sha1")
             << QStringLiteral("APP/data/a-small.txt");
    expected.sort();
    EXPECT_EQ(allFiles(fRoot + QStringLiteral("repository")), expected);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        EXPECT_EQ(readTestFile(repositoryFile(it.key())), it.value()) << it.key().toStdString();
    }
    expectEveryArtefactAsPublished(receita);

    ASSERT_TRUE(disk.enlarge(16 * 1024 * 1024));
    const TDownloadOutcome roomy = syncOutcome(bigger);
    EXPECT_FALSE(roomy.diskFull);
    EXPECT_EQ(roomy.failures, QStringList());
    expectEveryArtefactAsPublished(bigger);
}

TEST_F(Downloader, AnUpdaterKilledMidTransferLeavesNoCutFileAndTheNextRunCompletes)
{
    // The first request for brevant.exe gets half its bytes, then the transfer stalls until the
    // test lets it go.
    // The server's thread outlives this body: what its handlers use is shared with them.
    struct Stall {
        QByteArray body;
        std::atomic_bool on{true};
        std::atomic_bool halfSent{false};
    };
    const auto stall = std::make_shared<Stall>();
    stall->body = readTestFile(fSite + QStringLiteral("/file/download/APP/brevant.exe"));
    // Also on a failed assertion: the server cannot stop while a transfer stalls.
    const auto release = qScopeGuard([stall] { stall->on = false; });
    fServer.beforeRouting([stall](const httplib::Request& request, httplib::Response& response) {
        if (!stall->on || request.path != "/platform-api/rest/file/download/APP/brevant.exe") {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        response.set_content_provider(
            static_cast<size_t>(stall->body.size()), "application/octet-stream",
            [stall](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset == 0) {
                    sink.write(stall->body.constData(),
                               static_cast<size_t>(stall->body.size() / 2));
                    stall->halfSent = true;
                    return true;
                }
                while (stall->on) {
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
    ASSERT_TRUE(waitUntil([&] { return stall->halfSent && QFileInfo(partial).size() > 0; }, 20s));
    updater.kill();
    stall->on = false;

    EXPECT_EQ(allFiles(fRoot + QStringLiteral("repository")),
              QStringList{QStringLiteral("APP/brevant.exe.download")});
    EXPECT_LE(QFileInfo(partial).size(), stall->body.size() / 2);

    const TReceitaRestResult receita = recipe();
    EXPECT_EQ(sync(receita), QStringList());
    expectEveryArtefactAsPublished(receita);
    EXPECT_FALSE(QFileInfo::exists(partial));
}

// brevant.exe and brevant.ini have a companion each; earlier installations gave them one shared
// companion, brevant.sha1, which held the digest of the one written last.
TEST_F(Downloader, ArtefactsThatDifferOnlyInTheirExtensionAreFetchedOnce)
{
    const QString release = fRoot + QStringLiteral("../shared-companion");
    writeTestFile(release + QStringLiteral("/APP/brevant.exe"), "program");
    writeTestFile(release + QStringLiteral("/APP/brevant.ini"), "[empresa]");
    writeTestFile(release + QStringLiteral("/APP/readme.txt"), "read me");
    TReleasePublisher{QStringLiteral("BREVANT"), QStringLiteral("Imbriq ERP"),
                      QStringLiteral("10.3"), QStringLiteral("ERP"), QStringLiteral("78")}
        .publish(release, fSite);
    fServer.start();
    TClientRest client(serviceUrl());
    const TReceitaRestResult receita =
        client.getReceita(QStringLiteral("BREVANT"), QStringLiteral("10.3"));
    ASSERT_EQ(receita.artefatos.size(), 3);
    EXPECT_EQ(sync(receita), QStringList());
    for (const TSQLArtefato& artefato : receita.artefatos) {
        EXPECT_EQ(readTestFile(repositoryFile(artefato.fileUri)),
                  readTestFile(release + u'/' + artefato.fileUri))
            << artefato.fileUri.toStdString();
    }
    const QStringList inPlace{
        QStringLiteral("APP/brevant.exe"), QStringLiteral("APP/brevant.exe.sha1"),
        QStringLiteral("APP/brevant.ini"), QStringLiteral("APP/brevant.ini.sha1"),
        QStringLiteral("APP/readme.txt"),  QStringLiteral("APP/readme.txt.sha1")};
    EXPECT_EQ(allFiles(fRoot + QStringLiteral("repository")), inPlace);
    const int fetches = fServer.requestCount();
    EXPECT_EQ(sync(receita), QStringList());
    EXPECT_EQ(fServer.requestCount(), fetches);

    // The repository as an earlier installation left it.
    for (const QString& file : inPlace.filter(QStringLiteral(".sha1"))) {
        QFile::remove(repositoryFile(file));
    }
    writeTestFile(
        repositoryFile(QStringLiteral("APP/brevant.sha1")),
        TFileManager::FileSHA1(repositoryFile(QStringLiteral("APP/brevant.ini"))).toLatin1());
    writeTestFile(
        repositoryFile(QStringLiteral("APP/readme.sha1")),
        TFileManager::FileSHA1(repositoryFile(QStringLiteral("APP/readme.txt"))).toLatin1());
    EXPECT_EQ(sync(receita), QStringList());
    EXPECT_EQ(sync(receita), QStringList());
    EXPECT_EQ(fServer.requestCount(), fetches);
    EXPECT_EQ(readTestFile(repositoryFile(QStringLiteral("APP/brevant.exe.sha1"))),
              TFileManager::FileSHA1(repositoryFile(QStringLiteral("APP/brevant.exe"))).toLatin1());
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
                                            QStringLiteral("repository/APP/lib/core.dll.sha1")}));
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
        EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("¡¡Archivos ") +
                                                       QDir::toNativeSeparators(target) +
                                                       QStringLiteral(" Corrompido!!"));
    }
    EXPECT_EQ(readTestFile(target), QByteArray("kept"));

    const SplashRecorder splash;
    EXPECT_TRUE(client.GetInetArtefato(exe, target));
    EXPECT_EQ(readTestFile(target),
              readTestFile(fSite + QStringLiteral("/file/download/APP/brevant.exe")));
}

const std::string libraryPath = "/platform-api/rest/file/download/APP/lib/core.dll";

struct RetryCase {
    const char* name;
    // How many requests for APP/lib/core.dll get the fault before the server answers right;
    // -1: every one.
    int faultyAnswers;
    std::function<void(httplib::Response&)> answer;
    // Requests for the library the run makes, and whether it ends with the library in place.
    int requests;
    bool fetched;
};

void answerStatus(httplib::Response& response, int status)
{
    response.status = status;
    response.set_content("<html>busy</html>", "text/html");
}

class DownloadRetry : public Downloader, public testing::WithParamInterface<RetryCase> {};

// Four tries in all (the default): a passing failure is tried again, a lasting one is not.
TEST_P(DownloadRetry, PassingFailuresAreTriedAgainAFewTimes)
{
    std::atomic_int asked{0};
    fServer.beforeRouting([&](const httplib::Request& request, httplib::Response& response) {
        if (request.path != libraryPath) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        const int answer = ++asked;
        if (GetParam().faultyAnswers >= 0 && answer > GetParam().faultyAnswers) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        GetParam().answer(response);
        return httplib::Server::HandlerResponse::Handled;
    });
    fServer.start();
    const TReceitaRestResult receita = recipe();
    const QStringList failed = sync(receita);
    EXPECT_EQ(asked.load(), GetParam().requests);
    const TFileManager manager;
    EXPECT_EQ(manager.isValidCheckSumSHA1(receita.artefatos[1].fileUri, receita.artefatos[1].sha1),
              GetParam().fetched);
    EXPECT_EQ(failed, GetParam().fetched ? QStringList()
                                         : QStringList{QStringLiteral("  core *SHA1 ERROR!")});
    EXPECT_EQ(allFiles(fRoot + QStringLiteral("repository/APP/lib")),
              GetParam().fetched
                  ? (QStringList{QStringLiteral("core.dll"), QStringLiteral("core.dll.sha1")})
                  : QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadRetry,
    testing::Values(
        RetryCase{"ServiceUnavailableTwice", 2, [](auto& r) { answerStatus(r, 503); }, 3, true},
        RetryCase{"BadGatewayOnce", 1, [](auto& r) { answerStatus(r, 502); }, 2, true},
        RetryCase{"CutTwice", 2, cutAfterAFewBytes, 3, true},
        RetryCase{"TooManyRequestsWithRetryAfter", 1,
                  [](httplib::Response& response) {
                      answerStatus(response, 429);
                      response.set_header("Retry-After", "1");
                  },
                  2, true},
        RetryCase{"AlwaysUnavailable", -1, [](auto& r) { answerStatus(r, 503); }, 4, false},
        RetryCase{"NotFoundIsNotTriedAgain", -1, [](auto& r) { answerStatus(r, 404); }, 1, false},
        RetryCase{"ForbiddenIsNotTriedAgain", -1, [](auto& r) { answerStatus(r, 403); }, 1, false}),
    [](const testing::TestParamInfo<RetryCase>& info) { return info.param.name; });

TEST_F(Downloader, TheSplashSaysWhenAnArtefactIsTriedAgain)
{
    fTransport.firstRetryDelay = 400ms;
    std::atomic_bool failed{false};
    fServer.beforeRouting([&](const httplib::Request& request, httplib::Response& response) {
        if (request.path == libraryPath && !failed.exchange(true)) {
            answerStatus(response, 503);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    fServer.start();
    const TReceitaRestResult receita = recipe();
    const SplashRecorder splash;
    EXPECT_EQ(sync(receita), QStringList());
    EXPECT_TRUE(splash.lines.indexOf(QRegularExpression(
                    QStringLiteral(".* Kbps - reintentando core \\(1 de 3\\)\\|same\\|.*"))) >= 0)
        << splash.lines.join(u'\n').toStdString();
    EXPECT_FALSE(splash.lines.last().contains(QStringLiteral("reintentando")))
        << splash.lines.last().toStdString();
}

const std::string exePath = "/platform-api/rest/file/download/APP/brevant.exe";
constexpr qint64 keptBytes = 100 * 1024;

// brevant.exe as a site that lets a download continue serves it: with a validator, the rest for
// a Range whose If-Range still names it, the whole file otherwise. The server's thread outlives
// a test body, so the tests share this with the handler.
struct ContinuableFile {
    enum class Rest { sent, ignored, refused };

    QByteArray body;
    std::string validatorHeader = "ETag";
    std::string validator = "\"v1\"";
    Rest rest = Rest::sent;
    // The next answer stops after this many bytes; -1: it does not.
    std::atomic<qint64> cutAt{-1};
    std::atomic<qint64> served{0};
    std::mutex lock;
    std::vector<std::string> ranges;
    // What another user does while a request is answered.
    std::function<void()> meanwhile;

    void answer(const httplib::Request& request, httplib::Response& response)
    {
        {
            const std::lock_guard guard(lock);
            ranges.push_back(request.get_header_value("Range"));
            if (meanwhile) {
                std::exchange(meanwhile, nullptr)();
            }
        }
        response.set_header(validatorHeader, validator);
        const auto size = static_cast<size_t>(body.size());
        if (const qint64 cut = cutAt.exchange(-1); cut >= 0) {
            served += cut;
            response.set_content_provider(
                size, "application/octet-stream",
                [this, cut](size_t offset, size_t, httplib::DataSink& sink) {
                    return offset == 0 && sink.write(body.constData(), static_cast<size_t>(cut));
                });
        } else if (request.ranges.empty() || rest == Rest::ignored ||
                   request.get_header_value("If-Range") != validator) {
            // Sent in chunks, so that the server library does not cut it to the range itself.
            served += body.size();
            response.status = 200;
            response.set_chunked_content_provider(
                "application/octet-stream", [this](size_t, httplib::DataSink& sink) {
                    sink.write(body.constData(), static_cast<size_t>(body.size()));
                    sink.done();
                    return true;
                });
        } else if (rest == Rest::refused) {
            response.status = 416;
        } else {
            // The server library sends the part the request names.
            served += body.size() - static_cast<qint64>(request.ranges.front().first);
            response.status = 206;
            response.set_content(body.toStdString(), "application/octet-stream");
        }
    }
};

struct ContinuationCase {
    const char* name;
    std::string validatorHeader;
    std::string validator;
    // What changes between the cut run and the next one.
    std::function<void(ContinuableFile&, const QString& partial)> meanwhile;
    // What the next run asks for and gets.
    bool asksForTheRest;
    int requests;
    qint64 served;
};

class DownloadContinuation : public Downloader,
                             public testing::WithParamInterface<ContinuationCase> {
protected:
    std::shared_ptr<ContinuableFile> serveContinuable()
    {
        auto file = std::make_shared<ContinuableFile>();
        file->body = readTestFile(fSite + QStringLiteral("/file/download/APP/brevant.exe"));
        fServer.beforeRouting([file](const httplib::Request& request, httplib::Response& response) {
            if (request.path != exePath) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            file->answer(request, response);
            return httplib::Server::HandlerResponse::Handled;
        });
        fServer.start();
        return file;
    }

    QString partial() const { return repositoryFile(QStringLiteral("APP/brevant.exe.download")); }

    // A file outside the repository that a link planted in it leads to.
    QString victim(const QString& name, const QByteArray& bytes) const
    {
        const QString path = fRoot + QStringLiteral("outside/") + name;
        writeTestFile(path, bytes);
        return path;
    }

    // The repository as a complete run leaves it: nothing of a cut transfer left behind.
    void expectCompleteRepository(const TReceitaRestResult& receita) const
    {
        expectEveryArtefactAsPublished(receita);
        EXPECT_EQ(allFiles(fRoot + QStringLiteral("repository")), publishedRepository);
    }
};

const std::string restOfTheFile = "bytes=" + std::to_string(keptBytes) + '-';

TEST_P(DownloadContinuation, TheNextRunContinuesACutTransferOrFetchesTheWhole)
{
    const auto file = serveContinuable();
    file->validatorHeader = GetParam().validatorHeader;
    file->validator = GetParam().validator;
    file->cutAt = keptBytes;
    const qint64 size = file->body.size();
    const TReceitaRestResult receita = recipe();
    // Continuing must hash the kept bytes into both digests, or the whole file comes again.
    ASSERT_FALSE(receita.artefatos[0].sha256.isEmpty());
    fTransport.transferAttempts = 1;
    ASSERT_EQ(sync(receita), QStringList{QStringLiteral("  brevant *SHA1 ERROR!")});
    EXPECT_FALSE(QFileInfo::exists(repositoryFile(QStringLiteral("APP/brevant.exe"))));

    GetParam().meanwhile(*file, partial());
    file->served = 0;
    file->ranges.clear();
    fTransport.transferAttempts = 4;
    EXPECT_EQ(sync(receita), QStringList());
    ASSERT_EQ(file->ranges.size(), static_cast<size_t>(GetParam().requests));
    EXPECT_EQ(file->ranges.front(), GetParam().asksForTheRest ? restOfTheFile : std::string());
    EXPECT_EQ(file->served.load(), GetParam().served == 0 ? size : GetParam().served);
    expectCompleteRepository(receita);
}

const auto nothing = [](ContinuableFile&, const QString&) {
};

INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadContinuation,
    testing::Values(
        ContinuationCase{"TheRestIsAskedForWithTheTag", "ETag", "\"v1\"", nothing, true, 1,
                         300 * 1024 - keptBytes},
        ContinuationCase{"TheLastModifiedDateServesWhenThereIsNoTag", "Last-Modified",
                         "Sun, 13 Dec 2026 10:00:00 GMT", nothing, true, 1, 300 * 1024 - keptBytes},
        ContinuationCase{"AWeakTagDoesNotVouchForTheKeptBytes", "ETag", "W/\"v1\"", nothing, false,
                         1, 0},
        ContinuationCase{"TheFileChangedOnTheSite", "ETag", "\"v1\"",
                         [](ContinuableFile& file, const QString&) { file.validator = "\"v2\""; },
                         true, 1, 0},
        ContinuationCase{"AServerThatIgnoresTheRangeSendsTheWhole", "ETag", "\"v1\"",
                         [](ContinuableFile& file, const QString&) {
                             file.rest = ContinuableFile::Rest::ignored;
                         },
                         true, 1, 0},
        ContinuationCase{"ARefusedRangeAsksForTheWhole", "ETag", "\"v1\"",
                         [](ContinuableFile& file, const QString&) {
                             file.rest = ContinuableFile::Rest::refused;
                         },
                         true, 2, 0},
        ContinuationCase{"DamagedKeptBytesAreFetchedAgain", "ETag", "\"v1\"",
                         [](ContinuableFile&, const QString& partial) {
                             QFile kept(partial);
                             ASSERT_TRUE(kept.open(QIODevice::ReadWrite));
                             kept.write("damaged");
                         },
                         true, 2, 300 * 1024 - keptBytes + 300 * 1024}),
    [](const testing::TestParamInfo<ContinuationCase>& info) { return info.param.name; });

// Another user of a shared repository plants links under the names of the kept bytes and their
// validator, before the run and while the transfer runs: what they lead to stays as it was.
TEST_F(DownloadContinuation, LinksPlantedUnderTheTemporaryNamesLeadNowhere)
{
    const auto file = serveContinuable();
    file->cutAt = keptBytes;
    const QString kept = victim(QStringLiteral("kept.bin"), "victim");
    const QString tag = victim(QStringLiteral("tag.txt"), "victim");
    QDir().mkpath(repositoryFile(QStringLiteral("APP")));
    ASSERT_TRUE(QFile::link(kept, partial()));
    const QString validator = partial() + QStringLiteral(".validator");
    file->meanwhile = [&] {
        QFile::link(tag, validator);
    };
    const TReceitaRestResult receita = recipe();
    fTransport.transferAttempts = 1;
    ASSERT_EQ(sync(receita), QStringList{QStringLiteral("  brevant *SHA1 ERROR!")});
    EXPECT_FALSE(file->meanwhile) << "the link was planted during the transfer";
    EXPECT_EQ(readTestFile(kept), "victim");
    EXPECT_EQ(readTestFile(tag), "victim");

    // What was kept took the names from the links, and is continued; the new companion is
    // written in place of a link too.
    const QString companion = victim(QStringLiteral("companion.txt"), "victim");
    ASSERT_TRUE(QFile::link(
        companion, TFileManager::companionPath(repositoryFile(QStringLiteral("APP/brevant.exe"))) +
                       QStringLiteral(".new")));
    file->ranges.clear();
    fTransport.transferAttempts = 4;
    EXPECT_EQ(sync(receita), QStringList());
    EXPECT_EQ(file->ranges, std::vector<std::string>{restOfTheFile});
    expectCompleteRepository(receita);
    EXPECT_EQ(readTestFile(kept), "victim");
    EXPECT_EQ(readTestFile(tag), "victim");
    EXPECT_EQ(readTestFile(companion), "victim");
}

// Kept bytes swapped for a link to a file that holds them are not continued through it.
TEST_F(DownloadContinuation, KeptBytesSwappedForALinkAreFetchedAgain)
{
    const auto file = serveContinuable();
    file->cutAt = keptBytes;
    const TReceitaRestResult receita = recipe();
    fTransport.transferAttempts = 1;
    ASSERT_EQ(sync(receita), QStringList{QStringLiteral("  brevant *SHA1 ERROR!")});
    const QByteArray keptBytesOnDisk = readTestFile(partial());
    ASSERT_EQ(keptBytesOnDisk.size(), keptBytes);
    const QString kept = victim(QStringLiteral("kept.bin"), keptBytesOnDisk);
    ASSERT_TRUE(QFile::remove(partial()));
    ASSERT_TRUE(QFile::link(kept, partial()));

    file->ranges.clear();
    fTransport.transferAttempts = 4;
    EXPECT_EQ(sync(receita), QStringList());
    EXPECT_EQ(file->ranges, std::vector<std::string>{std::string()});
    expectCompleteRepository(receita);
    EXPECT_EQ(readTestFile(kept), keptBytesOnDisk);
}

TEST_F(DownloadContinuation, ACutTransferIsContinuedByTheNextTry)
{
    const auto file = serveContinuable();
    file->cutAt = keptBytes;
    const TReceitaRestResult receita = recipe();
    EXPECT_EQ(sync(receita), QStringList());
    EXPECT_EQ(file->ranges, (std::vector<std::string>{std::string(), restOfTheFile}));
    EXPECT_EQ(file->served.load(), file->body.size());
    expectCompleteRepository(receita);
}

const QString tooLarge = QStringLiteral("el servidor envió más bytes que el tamaño de la receta");

TEST_F(DownloadContinuation, TheRestOfACutTransferMayNotPassTheRecipeSize)
{
    const auto file = serveContinuable();
    file->cutAt = keptBytes;
    const TReceitaRestResult receita = recipe();
    fTransport.transferAttempts = 1;
    ASSERT_EQ(sync(receita), QStringList{QStringLiteral("  brevant *SHA1 ERROR!")});
    ASSERT_TRUE(QFileInfo::exists(partial()));

    // The file on the site grew past the recipe's size under the same validator.
    file->body.append(QByteArray(300 * 1024, 'x'));
    file->ranges.clear();
    fTransport.transferAttempts = 4;
    EXPECT_EQ(sync(receita),
              QStringList{QStringLiteral("  brevant *SHA1 ERROR! (") + tooLarge + u')'});
    // Neither tried again nor asked for whole.
    EXPECT_EQ(file->ranges, std::vector<std::string>{restOfTheFile});
    EXPECT_EQ(allFiles(fRoot + QStringLiteral("repository/APP")),
              (QStringList{QStringLiteral("lib/core.dll"), QStringLiteral("lib/core.dll.sha1"),
                           QStringLiteral("readme.txt"), QStringLiteral("readme.txt.sha1")}));
}

// Serves APP/lib/core.dll (12 bytes in the recipe) as a test wants it, counting the requests
// and the bytes the server got out. The server's thread outlives a test body: the handler
// shares this with it.
struct LibraryAnswer {
    std::atomic_bool on{false};
    std::atomic_int requests{0};
    std::atomic<qint64> sent{0};
};

class DownloadBound : public Downloader {
protected:
    // Every request for the library is answered by `provide`, in chunks.
    std::shared_ptr<LibraryAnswer>
    serveLibrary(std::function<bool(LibraryAnswer&, size_t offset, httplib::DataSink&)> provide)
    {
        auto library = std::make_shared<LibraryAnswer>();
        fServer.beforeRouting(
            [library, provide](const httplib::Request& request, httplib::Response& response) {
                if (!library->on || request.path != libraryPath) {
                    return httplib::Server::HandlerResponse::Unhandled;
                }
                ++library->requests;
                response.set_chunked_content_provider(
                    "application/octet-stream",
                    [library, provide](size_t offset, httplib::DataSink& sink) {
                        return provide(*library, offset, sink);
                    });
                return httplib::Server::HandlerResponse::Handled;
            });
        fServer.start();
        return library;
    }

    // The library failed with `reason` and left nothing in the repository; the other artefacts
    // are in place.
    void expectOnlyTheLibraryFailed(const TDownloadOutcome& outcome, const QString& reason) const
    {
        EXPECT_EQ(outcome.failures,
                  QStringList{QStringLiteral("  core *SHA1 ERROR! (") + reason + u')'});
        EXPECT_EQ(
            allFiles(fRoot + QStringLiteral("repository")),
            (QStringList{QStringLiteral("APP/brevant.exe"), QStringLiteral("APP/brevant.exe.sha1"),
                         QStringLiteral("APP/readme.txt"), QStringLiteral("APP/readme.txt.sha1")}));
    }

    void expectTheSingleFileDownloadToFail(const TSQLArtefato& library) const
    {
        const QString target =
            QString::fromStdString(makeTestFolder("single").string()) + QStringLiteral("/core.dll");
        TClientRest client(serviceUrl(), nullptr, fTransport);
        EXPECT_THROW(client.GetInetArtefato(library, target), std::runtime_error);
        EXPECT_EQ(allFiles(QFileInfo(target).path()), QStringList());
    }
};

TEST_F(DownloadBound, MoreBytesThanTheRecipeSizeEndTheTransferAtOnceForGood)
{
    constexpr qint64 block = 64 * 1024;
    constexpr qint64 flood = 256 * 1024 * 1024;
    const auto library =
        serveLibrary([](LibraryAnswer& answer, size_t offset, httplib::DataSink& sink) {
            if (static_cast<qint64>(offset) >= flood) {
                sink.done();
                return true;
            }
            const std::string bytes(block, 'x');
            if (!sink.write(bytes.data(), bytes.size())) {
                return false;
            }
            answer.sent += block;
            return true;
        });
    const TReceitaRestResult receita = recipe();
    library->on = true;

    expectOnlyTheLibraryFailed(syncOutcome(receita), tooLarge);
    EXPECT_EQ(library->requests.load(), 1);
    // What the connection's buffers took before it was closed (the system's may hold tens of
    // megabytes on loopback), not the whole flood.
    EXPECT_LT(library->sent.load(), flood / 4);

    library->sent = 0;
    expectTheSingleFileDownloadToFail(receita.artefatos[1]);
    EXPECT_EQ(library->requests.load(), 2);
    EXPECT_LT(library->sent.load(), flood / 4);
}

TEST_F(DownloadBound, AnArtefactThatTricklesPastItsTimeLimitFails)
{
    // A byte every 150 ms passes the stall rule (at least 2 bytes a second over each second)
    // but gives the 12 bytes in 1.8 s, far past the 300 ms that 12 bytes may take here.
    fTransport.minimumBytesPerSecond = 2;
    fTransport.idleTimeout = 1s;
    fTransport.artefactTimeAllowance = 300ms;
    const auto library =
        serveLibrary([](LibraryAnswer& answer, size_t offset, httplib::DataSink& sink) {
            static const std::string content = "core library";
            if (offset >= content.size()) {
                sink.done();
                return true;
            }
            std::this_thread::sleep_for(150ms);
            if (!sink.write(content.data() + offset, 1)) {
                return false;
            }
            ++answer.sent;
            return true;
        });
    const TReceitaRestResult receita = recipe();
    library->on = true;

    QElapsedTimer clock;
    clock.start();
    expectOnlyTheLibraryFailed(syncOutcome(receita),
                               QStringLiteral("la descarga superó su tiempo límite"));
    // The limit holds for all tries together.
    EXPECT_EQ(library->requests.load(), 1);
    EXPECT_LT(library->sent.load(), 12);

    library->sent = 0;
    expectTheSingleFileDownloadToFail(receita.artefatos[1]);
    EXPECT_LT(library->sent.load(), 12);
    EXPECT_LT(clock.elapsed(), 3000);
}

struct DigestFormCase {
    const char* name;
    // Changes the recipe's entry of APP/lib/core.dll, which carries both published digests.
    std::function<void(TSQLArtefato&)> change;
    bool keyConfigured;
    // Empty: the library is fetched; else why its line says it failed.
    QString refusal;
};

class DownloadDigestForm : public Downloader, public testing::WithParamInterface<DigestFormCase> {};

TEST_P(DownloadDigestForm, AnArtefactWithoutWellFormedDigestsIsNeverFetched)
{
    std::atomic_int libraryRequests{0};
    fServer.beforeRouting([&](const httplib::Request& request, httplib::Response&) {
        if (request.path == libraryPath) {
            ++libraryRequests;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    fServer.start();
    TReceitaRestResult receita = recipe();
    ASSERT_EQ(receita.artefatos.size(), 3);
    ASSERT_EQ(receita.artefatos[1].sha256.size(), 64);
    GetParam().change(receita.artefatos[1]);
    const QString key = GetParam().keyConfigured
                            ? makeRecipeKey(QString::fromStdString(makeTestFolder("keys").string()),
                                            QStringLiteral("vendor"))
                                  .publicKey
                            : QString();

    TFileManager manager;
    TClientRest client(serviceUrl(), nullptr, fTransport, TRecipeSignature(key));
    const TDownloadOutcome outcome = client.downloadFileThread(receita, manager);
    if (GetParam().refusal.isEmpty()) {
        EXPECT_EQ(outcome.failures, QStringList());
        EXPECT_EQ(allFiles(fRoot + QStringLiteral("repository")), publishedRepository);
    } else {
        EXPECT_EQ(outcome.failures,
                  QStringList{QStringLiteral("  core *SHA1 ERROR! (") + GetParam().refusal + u')'});
        EXPECT_EQ(libraryRequests.load(), 0);
        EXPECT_EQ(
            allFiles(fRoot + QStringLiteral("repository")),
            (QStringList{QStringLiteral("APP/brevant.exe"), QStringLiteral("APP/brevant.exe.sha1"),
                         QStringLiteral("APP/readme.txt"), QStringLiteral("APP/readme.txt.sha1")}));
    }
}

const QString badSha1 = QStringLiteral("la receta no trae un SHA-1 válido");
const QString badSha256 = QStringLiteral("la receta no trae un SHA-256 válido");
const QString noSha256 =
    QStringLiteral("la receta no trae el SHA-256 que exige la clave de recetas");

INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadDigestForm,
    testing::Values(
        DigestFormCase{"EmptySha1", [](TSQLArtefato& a) { a.sha1.clear(); }, false, badSha1},
        DigestFormCase{"Sha1Of39Digits", [](TSQLArtefato& a) { a.sha1.chop(1); }, false, badSha1},
        DigestFormCase{"Sha1Of41Digits", [](TSQLArtefato& a) { a.sha1 += u'0'; }, false, badSha1},
        DigestFormCase{"Sha1WithANonHexadecimalDigit", [](TSQLArtefato& a) { a.sha1[39] = u'g'; },
                       false, badSha1},
        DigestFormCase{"Sha1WithABlank", [](TSQLArtefato& a) { a.sha1[0] = u' '; }, false, badSha1},
        DigestFormCase{"Sha1InLowerCase", [](TSQLArtefato& a) { a.sha1 = a.sha1.toLower(); }, false,
                       QString()},
        DigestFormCase{"Sha256Of63Digits", [](TSQLArtefato& a) { a.sha256.chop(1); }, false,
                       badSha256},
        DigestFormCase{"Sha256WithANonHexadecimalDigit",
                       [](TSQLArtefato& a) { a.sha256[10] = u'x'; }, false, badSha256},
        DigestFormCase{"Sha256InUpperCase", [](TSQLArtefato& a) { a.sha256 = a.sha256.toUpper(); },
                       false, QString()},
        DigestFormCase{"Sha256MissingWithAKey", [](TSQLArtefato& a) { a.sha256.clear(); }, true,
                       noSha256},
        DigestFormCase{"Sha256MissingWithoutAKey", [](TSQLArtefato& a) { a.sha256.clear(); }, false,
                       QString()},
        DigestFormCase{"BothDigestsWithAKey", [](TSQLArtefato&) {}, true, QString()},
        DigestFormCase{"NegativeSize", [](TSQLArtefato& a) { a.filesize = -1; }, false,
                       QStringLiteral("la receta no trae un tamaño válido")}),
    [](const testing::TestParamInfo<DigestFormCase>& info) { return info.param.name; });

} // namespace
