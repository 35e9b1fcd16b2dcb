#include "distribution/VersionHousekeeping.h"

#include "QtPrinting.h"
#include "RunningProgram.h"
#include "SizeLimitedFolder.h"
#include "TestFiles.h"
#include "TestSandbox.h"
#include "Waiting.h"
#include "distribution/FileManager.h"
#include "distribution/VoltariSQLite.h"
#include "shared/AppInstances.h"
#include "shared/LaunchIdentity.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace std::chrono_literals;

const QString current = QStringLiteral("10.2.0.10");

// An installation root with boot/shared and its store; the test's clock starts on a fixed day
// and moves on by hand.
class Housekeeping : public testing::Test {
protected:
    void SetUp() override
    {
        fWork = QString::fromStdString(makeTestFolder("housekeeping").string());
        fRoot = fWork + QStringLiteral("/install/");
        QDir().mkpath(fRoot + QStringLiteral("boot/shared"));
        qputenv("VOLTARI_PATH", (fRoot + QStringLiteral("boot/shared/")).toUtf8());
        fFiles = std::make_unique<TFileManager>();
        fStore = std::make_unique<TVoltariSQLite>(
            nullptr, fRoot + QStringLiteral("boot/shared/Voltari.db3"));
    }

    TVersionHousekeeping housekeeping(int versionsToKeep) const
    {
        return TVersionHousekeeping(*fFiles, versionsToKeep, [this] { return fNow; });
    }

    QString boot(const QString& version) const { return fRoot + QStringLiteral("boot/") + version; }
    QString repository(const QString& fileUri) const
    {
        return fRoot + QStringLiteral("repository/") + fileUri;
    }

    // A version folder the updater handed over to now, and the clock an hour later.
    void handedOver(const QString& version)
    {
        writeTestFile(boot(version) + QStringLiteral("/brevant.exe"), "client");
        housekeeping(1).markUsed(boot(version));
        fNow = fNow.addSecs(3600);
    }

    void storeRecipe(const QString& version, const QStringList& fileUris)
    {
        TReceitaRestResult recipe;
        recipe.receita.produtoID = QStringLiteral("BREVANT");
        recipe.receita.versaoProduto = version;
        for (const QString& fileUri : fileUris) {
            TSQLArtefato artefato;
            artefato.fileUri = fileUri;
            recipe.artefatos.append(artefato);
        }
        ASSERT_TRUE(fStore->AddReceita(recipe));
    }

    // An artefact as a download leaves it: the file and its SHA-1 companion.
    void downloaded(const QString& fileUri)
    {
        writeTestFile(repository(fileUri), fileUri.toUtf8());
        fFiles->createOrUpdateFileSHA1(fileUri);
    }

    TVersionHousekeeping::Outcome runFor(int versionsToKeep,
                                         const QStringList& currentFileUris = {})
    {
        createCurrent();
        return housekeeping(versionsToKeep).run(boot(current), *fStore, currentFileUris);
    }

    void createCurrent()
    {
        fFiles->createRootVersionPath(current);
        housekeeping(1).markUsed(boot(current));
    }

    QStringList bootFolders() const
    {
        QStringList folders =
            QDir(fRoot + QStringLiteral("boot")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        folders.sort();
        return folders;
    }

    QStringList repositoryFiles() const
    {
        const QDir folder(fRoot + QStringLiteral("repository"));
        QStringList files;
        QDirIterator it(folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files.append(folder.relativeFilePath(it.next()));
        }
        files.sort();
        return files;
    }

    QStringList storedVersions()
    {
        QStringList versions;
        for (const TSQLReceita& receita : fStore->getReceitas()) {
            versions.append(receita.versaoProduto);
        }
        versions.sort();
        return versions;
    }

    QString fWork;
    QString fRoot;
    QDateTime fNow{QDate(2024, 3, 1), QTime(9, 0), Qt::UTC};
    std::unique_ptr<TFileManager> fFiles;
    std::unique_ptr<TVoltariSQLite> fStore;
};

struct KeepCase {
    const char* name;
    int versionsToKeep;
    QStringList kept;
};

class VersionsKept : public Housekeeping, public testing::WithParamInterface<KeepCase> {};

// Version names do not sort by release, so only the hand-overs tell which came last: here
// 10.10.0.1 ran after 10.9.0.1, and 9.0.0.1 last before the current one. A folder an earlier
// updater left (no mark of use) comes before all of them, however new its files.
TEST_P(VersionsKept, AreTheCurrentAndTheLastUsedOnes)
{
    for (const QString& version :
         {QStringLiteral("10.9.0.1"), QStringLiteral("10.10.0.1"), QStringLiteral("9.0.0.1")}) {
        handedOver(version);
    }
    writeTestFile(boot(QStringLiteral("legacy")) + QStringLiteral("/brevant.exe"), "client");
    // What an earlier removal could not finish is no version: it goes whatever the count.
    writeTestFile(boot(QStringLiteral("10.8.0.1.borrando")) + QStringLiteral("/reportes.dll"),
                  "left over");
    // A link under boot leads out of the installation: neither it nor what it leads to goes.
    const QString outside = fWork + QStringLiteral("/outside");
    writeTestFile(outside + QStringLiteral("/keep.txt"), "not ours");
    ASSERT_TRUE(QFile::link(outside, boot(QStringLiteral("link"))));

    const TVersionHousekeeping::Outcome outcome = runFor(GetParam().versionsToKeep);
    QStringList expected =
        GetParam().kept + QStringList{current, QStringLiteral("link"), QStringLiteral("shared")};
    expected.sort();
    EXPECT_EQ(bootFolders(), expected);
    EXPECT_EQ(outcome.versions, 6 - GetParam().kept.size() - 1);
    EXPECT_EQ(readTestFile(outside + QStringLiteral("/keep.txt")), "not ours");
    EXPECT_TRUE(QFileInfo::exists(fRoot + QStringLiteral("boot/shared/Voltari.db3")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionsKept,
    testing::Values(KeepCase{"OnlyTheCurrent", 1, {}},
                    KeepCase{"TheCurrentAndThePrevious", 2, {QStringLiteral("9.0.0.1")}},
                    KeepCase{
                        "ThreeInAll", 3, {QStringLiteral("9.0.0.1"), QStringLiteral("10.10.0.1")}},
                    KeepCase{"TheUnmarkedFolderLast",
                             4,
                             {QStringLiteral("9.0.0.1"), QStringLiteral("10.10.0.1"),
                              QStringLiteral("10.9.0.1")}},
                    KeepCase{"MoreThanThereAre",
                             9,
                             {QStringLiteral("9.0.0.1"), QStringLiteral("10.10.0.1"),
                              QStringLiteral("10.9.0.1"), QStringLiteral("legacy")}}),
    [](const testing::TestParamInfo<KeepCase>& info) { return info.param.name; });

// The client of another user's session is in no registry of this user: only the programs the
// system runs tell that the folder is in use.
TEST_F(Housekeeping, AFolderARunningProgramRunsFromStaysUntilTheProgramEnds)
{
    const QString old = QStringLiteral("10.1.0.1");
    handedOver(old);
    const QString client = boot(old) + u'/' + brevantExeName;
    QFile::remove(client);
    ASSERT_TRUE(QFile::copy(QStringLiteral(VOLTARI_STANDIN_PATH), client));
    const QString otherSession = fWork + QStringLiteral("/other-session");
    ASSERT_TRUE(QDir().mkpath(otherSession));
    auto program = std::make_unique<RunningProgram>(
        client.toStdString(), std::vector<std::string>{},
        std::vector<std::string>{"BREVANT_STANDIN_NO_WINDOW=1",
                                 "BREVANT_STANDIN_REPORT=", "QT_QPA_PLATFORM=offscreen",
                                 "XDG_RUNTIME_DIR=" + otherSession.toStdString()});
    const TAppInstances otherRegistry(appInstanceId, otherSession);
    ASSERT_TRUE(waitUntil([&] { return otherRegistry.InstanceCount() == 1; }, 20s));

    EXPECT_EQ(runFor(1).versions, 0);
    EXPECT_TRUE(QFileInfo::exists(client));

    program.reset();
    EXPECT_EQ(runFor(1).versions, 1);
    EXPECT_FALSE(QFileInfo::exists(boot(old)));
}

// A folder the system does not let go of as a whole (here a disk of its own mounted on it; on
// Windows, a file that a program of another user holds) stays whole, and only it.
TEST_F(Housekeeping, AFolderThatCannotBeTakenAwayWholeStaysWhole)
{
    const QString held = QStringLiteral("10.0.0.1");
    const QString older = QStringLiteral("10.1.0.1");
    handedOver(held);
    handedOver(older);
    const SizeLimitedFolder disk(boot(held), 1024 * 1024);
    if (!disk.mounted()) {
        GTEST_SKIP() << disk.refusal().toStdString();
    }
    EXPECT_EQ(runFor(1).versions, 1);
    EXPECT_EQ(bootFolders(), (QStringList{held, current, QStringLiteral("shared")}));
    EXPECT_EQ(readTestFile(boot(held) + QStringLiteral("/brevant.exe")), "client");
}

// Boot is shared: another user may plant links in a folder on its way out, under the name it
// would be set aside as, and under the mark of the last use. The folder goes all the same and the
// mark is written; what the links lead to stays.
TEST_F(Housekeeping, AFolderGoesWithoutFollowingLinksPlantedInOrBesideIt)
{
    const QString older = QStringLiteral("10.0.0.1");
    handedOver(older);
    const QString outside = fWork + QStringLiteral("/outside");
    writeTestFile(outside + QStringLiteral("/victim.txt"), "victim");
    ASSERT_TRUE(QFile::link(outside, boot(older) + QStringLiteral("/lib")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/victim.txt"),
                            boot(older) + QStringLiteral("/victim.txt")));
    ASSERT_TRUE(QFile::link(outside, boot(older) + QStringLiteral(".borrando")));

    EXPECT_EQ(runFor(1).versions, 1);
    EXPECT_FALSE(QFileInfo::exists(boot(older)));
    EXPECT_EQ(readTestFile(outside + QStringLiteral("/victim.txt")), "victim");
    EXPECT_EQ(QDir(outside).entryList(QDir::Files), QStringList{QStringLiteral("victim.txt")});

    // The mark of the last use takes the place of a link at its name.
    const QString mark = boot(current) + u'/' + TVersionHousekeeping::lastUseFileName;
    ASSERT_TRUE(QFile::remove(mark));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/victim.txt"), mark));
    housekeeping(1).markUsed(boot(current));
    EXPECT_EQ(readTestFile(outside + QStringLiteral("/victim.txt")), "victim");
    EXPECT_FALSE(QFileInfo(mark).isSymLink());
    EXPECT_EQ(readTestFile(mark), fNow.toString(Qt::ISODateWithMs).toUtf8());
}

TEST_F(Housekeeping, RepositoryFilesGoWhenNoRecipeListsThem)
{
    const QString previous = QStringLiteral("10.1.0.1");
    handedOver(previous);
    storeRecipe(current, {QStringLiteral("APP/brevant.exe"), QStringLiteral("APP/lib/comun.dll")});
    storeRecipe(previous, {QStringLiteral("APP/lib/comun.dll"), QStringLiteral("APP/viejo.exe")});
    // A version whose folder is gone: its recipe goes, and so do the files only it listed.
    storeRecipe(QStringLiteral("9.0.0.1"), {QStringLiteral("APP/lib/retirado.dll")});
    for (const QString& fileUri :
         {QStringLiteral("APP/brevant.exe"), QStringLiteral("APP/lib/comun.dll"),
          QStringLiteral("APP/viejo.exe"), QStringLiteral("APP/lib/retirado.dll"),
          QStringLiteral("APP/huerfano.txt"), QStringLiteral("APP/nuevo.dll"),
          QStringLiteral("APP/viejo.dat"), QStringLiteral("OTRO/solo/retirado.bin")}) {
        downloaded(fileUri);
    }
    // Companions as earlier installations named them, one for the files of a name whatever
    // their extension: it stays while one of those files stays listed.
    writeTestFile(repository(QStringLiteral("APP/viejo.sha1")), "ABC");
    writeTestFile(repository(QStringLiteral("APP/huerfano.sha1")), "ABC");
    downloaded(QStringLiteral("BREVANT-BOOTSTRAP/APP/Voltari.bootstrap/Voltari.bootstrap.exe"));
    writeTestFile(repository(QStringLiteral("APP/sin-archivo.sha1")), "ABC");
    // Partial downloads: a young one may be continued by the next run, an old one is left over.
    for (const QString& partial : {QStringLiteral("APP/grande.bin.download"),
                                   QStringLiteral("APP/grande.bin.download.validator"),
                                   QStringLiteral("APP/antiguo.bin.download"),
                                   QStringLiteral("APP/antiguo.bin.download.validator")}) {
        writeTestFile(repository(partial), "part");
    }
    fNow = QDateTime::currentDateTimeUtc();
    for (const QString& partial : {QStringLiteral("APP/antiguo.bin.download"),
                                   QStringLiteral("APP/antiguo.bin.download.validator")}) {
        QFile file(repository(partial));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(fNow.addSecs(-25 * 3600), QFileDevice::FileModificationTime));
    }
    // A link in the repository leads out: it goes, what it leads to stays.
    const QString outside = fWork + QStringLiteral("/outside.txt");
    writeTestFile(outside, "not ours");
    ASSERT_TRUE(QFile::link(outside, repository(QStringLiteral("APP/enlace.txt"))));

    // The current recipe counts even when the store lacks it.
    const TVersionHousekeeping::Outcome outcome = runFor(2, {QStringLiteral("APP/nuevo.dll")});

    EXPECT_EQ(
        repositoryFiles(),
        (QStringList{QStringLiteral("APP/brevant.exe"), QStringLiteral("APP/brevant.exe.sha1"),
                     QStringLiteral("APP/grande.bin.download"),
                     QStringLiteral("APP/grande.bin.download.validator"),
                     QStringLiteral("APP/lib/comun.dll"), QStringLiteral("APP/lib/comun.dll.sha1"),
                     QStringLiteral("APP/nuevo.dll"), QStringLiteral("APP/nuevo.dll.sha1"),
                     QStringLiteral("APP/viejo.exe"), QStringLiteral("APP/viejo.exe.sha1"),
                     QStringLiteral("APP/viejo.sha1"),
                     QStringLiteral("BREVANT-BOOTSTRAP/APP/Voltari.bootstrap/"
                                    "Voltari.bootstrap.exe"),
                     QStringLiteral("BREVANT-BOOTSTRAP/APP/Voltari.bootstrap/"
                                    "Voltari.bootstrap.exe.sha1")}));
    EXPECT_EQ(outcome.files, 13);
    EXPECT_EQ(outcome.versions, 0);
    EXPECT_EQ(storedVersions(), (QStringList{previous, current}));
    EXPECT_EQ(readTestFile(outside), "not ours");
    // A folder the removal emptied goes with its files; the repository itself stays.
    EXPECT_FALSE(QFileInfo::exists(repository(QStringLiteral("OTRO"))));
    EXPECT_EQ(readTestFile(repository(QStringLiteral("APP/lib/comun.dll.sha1"))),
              TFileManager::FileSHA1(repository(QStringLiteral("APP/lib/comun.dll"))).toUtf8());
}

TEST_F(Housekeeping, ARemovedVersionTakesItsRecipeAndItsOwnFilesAlong)
{
    const QString previous = QStringLiteral("10.1.0.1");
    const QString older = QStringLiteral("10.0.0.1");
    handedOver(older);
    handedOver(previous);
    storeRecipe(older, {QStringLiteral("APP/lib/comun.dll"), QStringLiteral("APP/viejo.exe")});
    storeRecipe(previous, {QStringLiteral("APP/lib/comun.dll")});
    storeRecipe(current, {QStringLiteral("APP/lib/comun.dll")});
    downloaded(QStringLiteral("APP/lib/comun.dll"));
    downloaded(QStringLiteral("APP/viejo.exe"));

    const TVersionHousekeeping::Outcome outcome = runFor(2);
    EXPECT_EQ(outcome.versions, 1);
    EXPECT_EQ(outcome.files, 2);
    EXPECT_EQ(bootFolders(), (QStringList{previous, current, QStringLiteral("shared")}));
    EXPECT_EQ(storedVersions(), (QStringList{previous, current}));
    EXPECT_EQ(repositoryFiles(), (QStringList{QStringLiteral("APP/lib/comun.dll"),
                                              QStringLiteral("APP/lib/comun.dll.sha1")}));
}

} // namespace
