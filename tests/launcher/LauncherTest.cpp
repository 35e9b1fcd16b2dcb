#include "ProgramBoxes.h"
#include "QtPrinting.h"
#include "RecipeKey.h"
#include "ReleasePublisher.h"
#include "RunningProgram.h"
#include "TestDesktop.h"
#include "TestFiles.h"
#include "TestSandbox.h"
#include "Waiting.h"
#include "distribution/RecipeSignature.h"
#include "distribution/VoltariSQLite.h"
#include "platform/Processes.h"
#include "shared/AppInstances.h"
#include "shared/LaunchIdentity.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iostream>
#include <thread>

namespace {

using namespace std::chrono_literals;

const QString updaterFileUri =
    QStringLiteral("BREVANT-BOOTSTRAP/APP/Voltari.bootstrap/Voltari.bootstrap.exe");
const QString repositoryUpdater = QStringLiteral("repository/") + updaterFileUri;
const QString sharedUpdater = QStringLiteral("boot/shared/Voltari.bootstrap.exe");
// The two forms of an artefact's SHA-1 companion: the file's whole name, and its name without
// the extension.
const QString fullNameCompanion = repositoryUpdater + QStringLiteral(".sha1");
const QString stemCompanion =
    QStringLiteral("repository/BREVANT-BOOTSTRAP/APP/Voltari.bootstrap/Voltari.bootstrap.sha1");

QByteArray standin()
{
    return readTestFile(QStringLiteral(VOLTARI_STANDIN_PATH));
}

// Another program that runs like the stand-in and can be told apart from it.
QByteArray otherUpdater()
{
    return standin() + QByteArrayLiteral("\nanother updater\n");
}

QByteArray sha1Of(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toUpper();
}

// Whether no process runs `program` any more, waiting up to 20 seconds: the launcher hands over
// without waiting for the updater, and on Windows a running program's file can be neither
// replaced nor removed.
bool noneRuns(const QString& program)
{
    const QFileInfo file(program);
    return waitUntil(
        [&] {
            for (const platform::ProcessId pid : platform::runningProcessIds()) {
                if (QFileInfo(QString::fromStdString(platform::executablePath(pid))) == file) {
                    return false;
                }
            }
            return true;
        },
        20s);
}

// An installation root with the real launcher; the updater is played by the stand-in client,
// which reports the parameters and working folder it was started with, then ends.
class Launcher : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testdesktop::available()) << "window tests need an X display (DISPLAY)";
        makeRoot();
    }

    // A fresh installation root, and no run log yet.
    void makeRoot()
    {
        QFile::remove(runLogFile());
        fRoot = QString::fromStdString(makeTestFolder("install").string()) + u'/';
        fReport = fRoot + QStringLiteral("updater-report.txt");
        ASSERT_TRUE(QFile::copy(QStringLiteral(VOLTARI_LAUNCHER_PATH), fRoot + launcherExeName));
        // The launcher's modules, which it loads from its own folder.
        const QDir programs = QFileInfo(QStringLiteral(VOLTARI_LAUNCHER_BOXES_PATH)).dir();
        for (const QString& module :
             programs.entryList({QStringLiteral("voltari-launcher-*")}, QDir::Files)) {
            ASSERT_TRUE(QFile::copy(programs.filePath(module), fRoot + module));
        }
    }

    void TearDown() override
    {
        if (HasFailure()) {
            std::cerr << testdesktop::describe();
        }
    }

    void putUpdater(const QString& relativePath)
    {
        QDir().mkpath(QFileInfo(fRoot + relativePath).path());
        ASSERT_TRUE(QFile::copy(QStringLiteral(VOLTARI_STANDIN_PATH), fRoot + relativePath));
    }

    // The updater in the repository with its companion, as a download leaves it.
    void putRepositoryUpdater(const QByteArray& bytes, const QString& companion = stemCompanion)
    {
        writeTestFile(fRoot + repositoryUpdater, bytes);
        writeTestFile(fRoot + companion, sha1Of(bytes));
    }

    std::unique_ptr<RunningProgram> launch(const std::vector<std::string>& arguments,
                                           const QString& recipeKey = QString())
    {
        std::vector<std::string> environment{"BREVANT_STANDIN_REPORT=" + fReport.toStdString(),
                                             "BREVANT_STANDIN_EXIT_CODE=0"};
        if (!recipeKey.isEmpty()) {
            environment.push_back("VOLTARI_RECIPE_PUBLIC_KEY=" + recipeKey.toStdString());
        }
        return std::make_unique<RunningProgram>((fRoot + launcherExeName).toStdString(), arguments,
                                                environment);
    }

    // Runs the launcher to its hand-over and answers the bytes of the updater it started from
    // boot/shared.
    QByteArray startedUpdater(const QString& recipeKey = QString())
    {
        auto launcher = launch({}, recipeKey);
        EXPECT_EQ(launcher->waitForExit(20s), 0);
        EXPECT_FALSE(updaterReport().isEmpty());
        EXPECT_TRUE(noneRuns(fRoot + sharedUpdater));
        return readTestFile(fRoot + sharedUpdater);
    }

    // The release that lists `updater`, published and signed with `key` as a vendor does, its
    // recipe stored in boot/shared's store as the updater stores a signed recipe.
    void storeSignedRecipe(const RecipeKey& key, const QByteArray& updater)
    {
        const QString release = QString::fromStdString(makeTestFolder("release").string());
        const QString site = QString::fromStdString(makeTestFolder("site").string());
        writeTestFile(release + u'/' + updaterFileUri, updater);
        writeTestFile(release + QStringLiteral("/APP/brevant.exe"), "client");
        const QString version = QStringLiteral("10.2.0.1");
        TReleasePublisher{QStringLiteral("BREVANT"),
                          QStringLiteral("Imbriq ERP"),
                          version,
                          QStringLiteral("EMPRESA1"),
                          version,
                          key.privateKeyFile}
            .publish(release, site);
        const QString recipe = site + QStringLiteral("/voltariinterno/receita/BREVANT/") + version;
        TReceitaRestResult signedRecipe =
            TRecipeSignature(key.publicKey)
                .read(readTestFile(recipe), readTestFile(recipe + QStringLiteral(".sig")),
                      QStringLiteral("BREVANT"), version);
        ASSERT_TRUE(signedRecipe.MensagemErroServidor.isEmpty())
            << signedRecipe.MensagemErroServidor.toStdString();
        QDir().mkpath(fRoot + QStringLiteral("boot/shared"));
        TVoltariSQLite store(nullptr, fRoot + QStringLiteral("boot/shared/Voltari.db3"));
        ASSERT_TRUE(store.AddReceita(signedRecipe));
    }

    // Rewrites the digests of the updater's row in the store, leaving the recipe's signed body.
    void rewriteStoredDigests(const QByteArray& updater)
    {
        {
            QSqlDatabase database =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tamper"));
            database.setDatabaseName(fRoot + QStringLiteral("boot/shared/Voltari.db3"));
            ASSERT_TRUE(database.open());
            QSqlQuery query(database);
            ASSERT_TRUE(query.prepare(
                QStringLiteral("UPDATE Artefato SET sha1 = ?, sha256 = ? WHERE fileUri = ?")));
            query.addBindValue(QString::fromLatin1(sha1Of(updater).toLower()));
            query.addBindValue(QString::fromLatin1(
                QCryptographicHash::hash(updater, QCryptographicHash::Sha256).toHex()));
            query.addBindValue(updaterFileUri);
            ASSERT_TRUE(query.exec());
            ASSERT_EQ(query.numRowsAffected(), 1);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("tamper"));
    }

    static QString runLogFile()
    {
        return qEnvironmentVariable("XDG_DATA_HOME") +
               QStringLiteral("/Imbriq S.A./Voltari/voltari.log");
    }
    static QString runLog() { return QString::fromUtf8(readTestFile(runLogFile())); }

    // The report lines of the updater the launcher started.
    QStringList updaterReport()
    {
        EXPECT_TRUE(waitUntil([&] { return QFileInfo(fReport).size() > 0; }, 20s));
        return QString::fromUtf8(readTestFile(fReport)).split(u'\n', Qt::SkipEmptyParts);
    }

    // Another updater, registered and running, as the launcher sees one.
    std::unique_ptr<RunningProgram> runningUpdater()
    {
        const QString elsewhere = QString::fromStdString(makeTestFolder("other").string()) +
                                  QStringLiteral("/Voltari.bootstrap.exe");
        EXPECT_TRUE(QFile::copy(QStringLiteral(VOLTARI_STANDIN_PATH), elsewhere));
        auto updater = std::make_unique<RunningProgram>(
            elsewhere.toStdString(), std::vector<std::string>{},
            std::vector<std::string>{"BREVANT_STANDIN_NO_WINDOW=1"});
        const TAppInstances instances(appInstanceId);
        EXPECT_TRUE(waitUntil([&] { return instances.InstanceCount() == 1; }, 20s));
        return updater;
    }

    QString fRoot;
    QString fReport;
};

TEST_F(Launcher, RefreshesTheUpdaterAndHandsOverWithTheToken)
{
    putRepositoryUpdater(standin());
    auto launcher = launch({});
    EXPECT_EQ(launcher->waitForExit(20s), 0);
    EXPECT_EQ(updaterReport(),
              (QStringList{QStringLiteral("param=") + launchToken,
                           QStringLiteral("cwd=") +
                               QDir::cleanPath(fRoot + QStringLiteral("boot/shared")),
                           QStringLiteral("path=") + qEnvironmentVariable("PATH")}));
    EXPECT_EQ(readTestFile(fRoot + QStringLiteral("boot/shared/Voltari.bootstrap.exe")),
              readTestFile(fRoot + repositoryUpdater));
}

TEST_F(Launcher, PassesItsParametersAsWordsAndTheTokenOnce)
{
    putRepositoryUpdater(standin());
    const std::string token = launchToken.toStdString();
    auto launcher = launch({"-RESTART", "/SCHEMA=ERP", token, "/LOGONDATABASE=two words"});
    EXPECT_EQ(launcher->waitForExit(20s), 0);
    EXPECT_EQ(
        updaterReport().mid(0, 5),
        (QStringList{QStringLiteral("param=-RESTART"), QStringLiteral("param=/SCHEMA=ERP"),
                     QStringLiteral("param=") + launchToken,
                     QStringLiteral("param=/LOGONDATABASE=two"), QStringLiteral("param=words")}));
}

TEST_F(Launcher, WithoutAnUpdaterInTheRepositoryTheCopyInBootSharedStarts)
{
    putUpdater(QStringLiteral("boot/shared/Voltari.bootstrap.exe"));
    const QByteArray before =
        readTestFile(fRoot + QStringLiteral("boot/shared/Voltari.bootstrap.exe"));
    auto launcher = launch({"/SCHEMA=ERP"});
    EXPECT_EQ(launcher->waitForExit(20s), 0);
    EXPECT_EQ(updaterReport().value(0), QStringLiteral("param=/SCHEMA=ERP"));
    EXPECT_EQ(readTestFile(fRoot + QStringLiteral("boot/shared/Voltari.bootstrap.exe")), before);
}

TEST_F(Launcher, ARunningUpdaterGetsTheWarningBoxAndExitCodeOne)
{
    putUpdater(repositoryUpdater);
    const auto updater = runningUpdater();
    auto launcher = launch({});
    EXPECT_EQ(answerBox(*launcher), "Parar atualizador?");
    EXPECT_EQ(launcher->waitForExit(20s), 1);
    EXPECT_FALSE(QFileInfo::exists(fRoot + QStringLiteral("boot/shared")));
}

TEST_F(Launcher, ARestartWaitsAboutASecondForTheOldUpdater)
{
    putRepositoryUpdater(standin());
    {
        const auto updater = runningUpdater();
        QElapsedTimer clock;
        clock.start();
        auto launcher = launch({"-RESTART", "/SCHEMA=ERP", launchToken.toStdString()});
        EXPECT_EQ(answerBox(*launcher), "Parar atualizador?");
        EXPECT_GE(clock.elapsed(), 1000);
        EXPECT_EQ(launcher->waitForExit(20s), 1);
    }

    auto leaving = runningUpdater();
    auto launcher = launch({"-RESTART", "/SCHEMA=ERP", launchToken.toStdString()});
    std::this_thread::sleep_for(300ms);
    leaving->kill();
    EXPECT_EQ(launcher->waitForExit(20s), 0);
    // The refreshed updater gets the restart, the schema and the token, each once.
    EXPECT_EQ(updaterReport().filter(QStringLiteral("param=")),
              (QStringList{QStringLiteral("param=-RESTART"), QStringLiteral("param=/SCHEMA=ERP"),
                           QStringLiteral("param=") + launchToken}));
    EXPECT_EQ(readTestFile(fRoot + QStringLiteral("boot/shared/Voltari.bootstrap.exe")),
              readTestFile(fRoot + repositoryUpdater));
}

// Without a recipe key the repository's updater replaces the one in boot/shared only when its
// bytes hash to its SHA-1 companion (the whole name's form first, else the stem's); otherwise
// the copy in boot/shared starts and the run log says why.
TEST_F(Launcher, WithoutARecipeKeyOnlyAnUpdaterMatchingItsCompanionIsCopied)
{
    struct Case {
        const char* name;
        QString fullName;
        QString stem;
        bool copied;
    };
    const QString other = QString::fromLatin1(sha1Of(otherUpdater()));
    const QString kept = QString::fromLatin1(sha1Of(standin()));
    const Case cases[] = {
        {"stem companion matches", QString(), other, true},
        {"whole-name companion matches", other, QString(), true},
        {"lower-case digest with a line end", QString(), other.toLower() + u'\n', true},
        {"whole-name companion of other bytes, stem matches", kept, other, false},
        {"companion of the bytes before", QString(), kept, false},
        {"no companion", QString(), QString(), false},
        {"empty companion", QString(), QStringLiteral(" "), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeRoot();
        putUpdater(sharedUpdater);
        writeTestFile(fRoot + repositoryUpdater, otherUpdater());
        if (!c.fullName.isEmpty()) {
            writeTestFile(fRoot + fullNameCompanion, c.fullName.toLatin1());
        }
        if (!c.stem.isEmpty()) {
            writeTestFile(fRoot + stemCompanion, c.stem.toLatin1());
        }
        EXPECT_EQ(startedUpdater() == otherUpdater(), c.copied);
        EXPECT_EQ(runLog().contains(QStringLiteral("no se copió")), !c.copied);
        EXPECT_EQ(QDir(fRoot + QStringLiteral("boot/shared")).entryList(QDir::Files),
                  QStringList{updaterExeName});
    }
}

// With a recipe key only the updater whose bytes the last stored recipe signed with that key
// lists is copied: a companion proves nothing, and neither do the store's artefact rows.
TEST_F(Launcher, WithARecipeKeyOnlyTheUpdaterTheSignedStoredRecipeListsIsCopied)
{
    const RecipeKey vendor = makeRecipeKey(
        QString::fromStdString(makeTestFolder("vendor").string()), QStringLiteral("vendor"));
    const RecipeKey stranger = makeRecipeKey(
        QString::fromStdString(makeTestFolder("stranger").string()), QStringLiteral("stranger"));
    enum class Store { none, signedByVendor, signedByStranger, rowRewritten };
    struct Case {
        const char* name;
        Store store;
        bool copied;
    };
    const Case cases[] = {
        {"the signed recipe lists the repository's bytes", Store::signedByVendor, true},
        {"no stored recipe", Store::none, false},
        {"the recipe is signed with another key", Store::signedByStranger, false},
        {"the artefact row rewritten, the signature intact", Store::rowRewritten, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeRoot();
        putUpdater(sharedUpdater);
        // A companion that matches, as whoever replaced the file would write it.
        putRepositoryUpdater(otherUpdater());
        switch (c.store) {
        case Store::none:
            break;
        case Store::signedByVendor:
            storeSignedRecipe(vendor, otherUpdater());
            break;
        case Store::signedByStranger:
            storeSignedRecipe(stranger, otherUpdater());
            break;
        case Store::rowRewritten:
            storeSignedRecipe(vendor, standin() + QByteArrayLiteral("released"));
            rewriteStoredDigests(otherUpdater());
            break;
        }
        EXPECT_EQ(startedUpdater(vendor.publicKey) == otherUpdater(), c.copied);
        EXPECT_EQ(runLog().contains(QStringLiteral("no se copió")), !c.copied);
    }
}

// The updater the vendor released was replaced in the repository, its companion rewritten to
// match: the one in boot/shared starts; without one there, the launcher says there is none.
TEST_F(Launcher, WithARecipeKeyAReplacedRepositoryUpdaterIsNotCopied)
{
    const RecipeKey vendor = makeRecipeKey(
        QString::fromStdString(makeTestFolder("vendor").string()), QStringLiteral("vendor"));
    storeSignedRecipe(vendor, standin());
    putRepositoryUpdater(standin());
    EXPECT_TRUE(startedUpdater(vendor.publicKey) == standin());

    putRepositoryUpdater(otherUpdater(), fullNameCompanion);
    QFile::remove(fReport);
    EXPECT_TRUE(startedUpdater(vendor.publicKey) == standin());

    ASSERT_TRUE(QFile::remove(fRoot + sharedUpdater));
    auto launcher = launch({}, vendor.publicKey);
    EXPECT_EQ(answerBox(*launcher), "Brevant");
    EXPECT_EQ(launcher->waitForExit(20s), 1);
    EXPECT_FALSE(QFileInfo::exists(fRoot + sharedUpdater));
}

TEST_F(Launcher, NoUpdaterAnywhereIsAnErrorBoxAndExitCodeOne)
{
    auto launcher = launch({});
    EXPECT_EQ(answerBox(*launcher), "Brevant");
    EXPECT_EQ(launcher->waitForExit(20s), 1);
}

// A damaged installation without the box module still ends with the box's text on the error
// output, instead of hanging or crashing.
TEST_F(Launcher, WithoutItsBoxModuleTheBoxGoesToTheErrorOutput)
{
    const QString boxes = QStringLiteral(VOLTARI_LAUNCHER_BOXES_PATH);
    ASSERT_TRUE(QFile::remove(fRoot + QFileInfo(boxes).fileName()));
    QProcess launcher;
    launcher.start(fRoot + launcherExeName, {});
    ASSERT_TRUE(launcher.waitForFinished(20000));
    EXPECT_EQ(launcher.exitCode(), 1);
    EXPECT_THAT(QString::fromLocal8Bit(launcher.readAllStandardError()).toStdString(),
                testing::HasSubstr("Brevant: "));
}

} // namespace
