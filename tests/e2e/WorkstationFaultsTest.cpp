#include "AdoptedProcesses.h"
#include "BoxText.h"
#include "EndToEnd.h"
#include "QtPrinting.h"
#include "RecipeKey.h"
#include "SizeLimitedFolder.h"
#include "TestFiles.h"
#include "TestSandbox.h"
#include "distribution/FileManager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace std::chrono_literals;

const QString programBoxTitle = QStringLiteral("Voltari.bootstrap");

// Files under a folder, relative to it, sorted.
QStringList filesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(QDir(folder).relativeFilePath(it.next()));
    }
    files.sort();
    return files;
}

// What a workstation meets besides a good run: a version file another program holds, a full
// disk, a damaged or held local store. Each ends with nothing lost, and the next start, once the
// fault is gone, brings the client up from the version folder.
class WorkstationFault : public EndToEnd {
protected:
    QString sharedFolder() const { return fRoot + QStringLiteral("boot/shared/"); }
    QString storeFile() const { return sharedFolder() + QStringLiteral("Voltari.db3"); }
    QString repositoryFolder() const { return fRoot + QStringLiteral("repository/"); }

    // A start whose run ends in the updater's error box: the box's text, once answered; empty
    // when no box came. `selectionConfirmed`: the selection comes first and is confirmed;
    // otherwise the box comes before it.
    QString errorBoxOfAStart(bool selectionConfirmed, platform::ProcessId& updater)
    {
        auto launcher = launch(shortcutArguments);
        EXPECT_EQ(launcher->waitForExit(30s), 0);
        updater = selectionConfirmed ? confirmSelection() : waitForRegistered(updaterExeName);
        const platform::WindowHandle box = waitForWindow(updater, programBoxTitle);
        EXPECT_NE(box, 0u) << "no error box";
        if (box == 0) {
            return QString();
        }
        expectInFront(updater, box);
        const QString shown = boxText(box);
        press(box, QStringLiteral("Return"));
        return shown;
    }

    static QStringList damagedStoresIn(const QString& folder)
    {
        return QDir(folder).entryList({QStringLiteral("Voltari.db3.damaged-*")}, QDir::Files);
    }
};

// Read-only is how a file held by another program shows on Linux: the updater checks the mode,
// which root's own writes would ignore.
void setReadOnly(const QString& path, bool readOnly)
{
    QFileDevice::Permissions permissions =
        QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (!readOnly) {
        permissions |= QFileDevice::WriteOwner;
    }
    ASSERT_TRUE(QFile::setPermissions(path, permissions)) << path.toStdString();
}

TEST_F(WorkstationFault, AVersionFileHeldWithOtherBytesStopsTheRunUntilItIsLetGo)
{
    adopted::end(runToClient());
    forgetClientReport();
    // The new release changes the notes; the library stays as it was.
    addToRelease(QStringLiteral("APP/LEEME.txt"), "Imbriq ERP, nueva edición");
    publish();
    const QString notes = versionFolder() + QStringLiteral("/LEEME.txt");
    const QString library = versionFolder() + QStringLiteral("/reportes.dll");
    const QByteArray oldNotes = readTestFile(notes);
    setReadOnly(notes, true);
    setReadOnly(library, true);
    const QStringList laidOut = filesUnder(versionFolder());

    platform::ProcessId updater = 0;
    const QString shown = errorBoxOfAStart(true, updater);
    ASSERT_FALSE(shown.isEmpty()) << "the run went on as if nothing were wrong\n"
                                  << readTestFile(
                                         Installation::roamingFolder() +
                                         QStringLiteral("/Imbriq S.A./Voltari/voltari.log"))
                                         .toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Archivo: \"") + QDir::toNativeSeparators(notes) +
                               QStringLiteral("\" en uso.")))
        << shown.toStdString();
    EXPECT_EQ(adopted::waitForExit(updater, 30s), 1);
    EXPECT_TRUE(registered(brevantExeName).isEmpty()) << "the client started from a stale folder";
    EXPECT_EQ(readTestFile(notes), oldNotes);
    EXPECT_EQ(filesUnder(versionFolder()), laidOut);

    // Once the other program lets go of the notes the next start completes; the library, held
    // with the repository's own bytes, may stay held.
    setReadOnly(notes, false);
    const platform::ProcessId client = runToClient();
    ASSERT_NE(client, 0u);
    expectClientOfTheVersionFolder(client);
    expectReleaseLaidOut();
    // Left in place, not replaced: a copy would have the repository file's mode.
    EXPECT_FALSE(QFileInfo(library).permission(QFile::WriteOwner));
}

// The repository on a disk of its own that the test can fill and then enlarge.
class FullDisk : public WorkstationFault {
protected:
    void SetUp() override
    {
        WorkstationFault::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        qint64 needed = 0;
        for (const QString& file : filesUnder(repositoryFolder())) {
            needed += QFileInfo(repositoryFolder() + file).size();
        }
        for (const QString& file : filesUnder(fRelease)) {
            needed += QFileInfo(fRelease + u'/' + file).size();
        }
        // Room for the companions and a little more, never for a large artefact.
        fDisk = std::make_unique<SizeLimitedFolder>(repositoryFolder(), needed + 2 * 1024 * 1024);
        if (!fDisk->mounted()) {
            GTEST_SKIP() << fDisk->refusal().toStdString();
        }
    }

    void TearDown() override
    {
        // The programs the test started go first: they may hold files on the disk.
        WorkstationFault::TearDown();
        fDisk.reset();
    }

    std::unique_ptr<SizeLimitedFolder> fDisk;
};

TEST_F(FullDisk, ADownloadThatDoesNotFitIsToldInPlainWordsAndTheRunCompletesOnceThereIsRoom)
{
    adopted::end(runToClient());
    forgetClientReport();
    const QMap<QString, QByteArray> before = [&] {
        QMap<QString, QByteArray> files;
        for (const QString& file : filesUnder(repositoryFolder())) {
            files.insert(file, readTestFile(repositoryFolder() + file));
        }
        return files;
    }();
    const QString large = QStringLiteral("APP/datos/historico.bin");
    const QByteArray data = randomBytes(fDisk->available() + 4 * 1024 * 1024, 21);
    addToRelease(large, data);
    publish();

    platform::ProcessId updater = 0;
    const QString shown = errorBoxOfAStart(true, updater);
    ASSERT_FALSE(shown.isEmpty()) << "the run went on as if nothing were wrong";
    EXPECT_TRUE(shown.contains(
        QStringLiteral("No hay espacio libre suficiente en el disco para descargar los archivos de "
                       "la versión en:\r\n\r\n") +
        QDir::toNativeSeparators(repositoryFolder()) +
        QStringLiteral("\r\n\r\nLibere espacio en el disco y vuelva a intentarlo.")))
        << shown.toStdString();
    // The selection opens again, as after any run that could not complete.
    const platform::WindowHandle again = waitForWindow(updater, selectionTitle);
    ASSERT_NE(again, 0u) << "the selection did not open again";
    press(again, QStringLiteral("Escape"));
    EXPECT_EQ(adopted::waitForExit(updater, 30s), 0);
    EXPECT_TRUE(registered(brevantExeName).isEmpty());

    // The repository is as it was, every companion still vouching for its file, and nothing of
    // the file that did not fit stays to keep the disk full.
    EXPECT_EQ(filesUnder(repositoryFolder()), before.keys());
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        EXPECT_EQ(readTestFile(repositoryFolder() + it.key()), it.value())
            << it.key().toStdString();
    }
    for (const QString& fileUri : releaseFiles) {
        EXPECT_EQ(readTestFile(TFileManager::companionPath(repositoryFolder() + fileUri)),
                  TFileManager::FileSHA1(repositoryFolder() + fileUri).toUtf8())
            << fileUri.toStdString();
    }

    ASSERT_TRUE(fDisk->enlarge(2 * data.size()));
    const platform::ProcessId client = runToClient();
    ASSERT_NE(client, 0u);
    expectClientOfTheVersionFolder(client);
    expectReleaseLaidOut();
    EXPECT_EQ(readTestFile(versionFolder() + QStringLiteral("/historico.bin")), data);
}

TEST_F(WorkstationFault, ADamagedLocalStoreIsSetAsideAndTheRunGoesOnOnline)
{
    const QByteArray garbage = randomBytes(16 * 1024, 5);
    writeTestFile(storeFile(), garbage);

    const platform::ProcessId client = runToClient();
    ASSERT_NE(client, 0u);
    expectClientOfTheVersionFolder(client);
    expectReleaseLaidOut();
    const QStringList aside = damagedStoresIn(sharedFolder());
    ASSERT_EQ(aside.size(), 1) << aside.join(u' ').toStdString();
    EXPECT_EQ(readTestFile(sharedFolder() + aside.first()), garbage);

    // The fresh store kept the recipe: the next start serves without the update service.
    adopted::end(client);
    forgetClientReport();
    serviceStopped();
    ASSERT_TRUE(QDir(versionFolder()).removeRecursively());
    const platform::ProcessId offline = runToClient();
    ASSERT_NE(offline, 0u);
    expectClientOfTheVersionFolder(offline);
    EXPECT_EQ(damagedStoresIn(sharedFolder()), aside);
}

TEST_F(WorkstationFault, ALocalStoreHeldByAnotherProgramIsNamedAndTheNextStartCompletes)
{
    adopted::end(runToClient());
    forgetClientReport();
    const QByteArray stored = readTestFile(storeFile());
    const QString holderName = QStringLiteral("another-program");
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holderName);
        holder.setDatabaseName(storeFile());
        ASSERT_TRUE(holder.open());
        // A program that keeps the whole file to itself: readers of the write-ahead log wait for
        // no writer, but nobody reads past this.
        ASSERT_TRUE(QSqlQuery(holder).exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")));
        ASSERT_TRUE(QSqlQuery(holder).exec(QStringLiteral("BEGIN EXCLUSIVE")));

        // The selection needs the store's host configuration: the box comes before it.
        platform::ProcessId updater = 0;
        const QString shown = errorBoxOfAStart(false, updater);
        ASSERT_FALSE(shown.isEmpty()) << "the run went on as if nothing were wrong";
        EXPECT_TRUE(shown.contains(QStringLiteral("La base local \"") +
                                   QDir::toNativeSeparators(storeFile()) +
                                   QStringLiteral("\" está en uso por otro programa. Ciérrelo y "
                                                  "vuelva a intentarlo.")))
            << shown.toStdString();
        EXPECT_EQ(adopted::waitForExit(updater, 30s), 1);
        EXPECT_TRUE(registered(brevantExeName).isEmpty());
        holder.close();
    }
    QSqlDatabase::removeDatabase(holderName);
    EXPECT_EQ(damagedStoresIn(sharedFolder()), QStringList());
    EXPECT_EQ(readTestFile(storeFile()), stored);

    const platform::ProcessId client = runToClient();
    ASSERT_NE(client, 0u);
    expectClientOfTheVersionFolder(client);
}

// A folder where the store's file should be (left by a tool, or a restore gone wrong): the box
// names the store and its path, not the TNS file, which is fine.
TEST_F(WorkstationFault, ALocalStoreThatCannotBeOpenedIsNamedAndTheNextStartCompletes)
{
    adopted::end(runToClient());
    forgetClientReport();
    ASSERT_TRUE(QFile::remove(storeFile()));
    ASSERT_TRUE(QDir().mkpath(storeFile()));

    platform::ProcessId updater = 0;
    const QString shown = errorBoxOfAStart(false, updater);
    ASSERT_FALSE(shown.isEmpty()) << "the run went on as if nothing were wrong";
    EXPECT_TRUE(shown.contains(QStringLiteral("No se puede abrir la base local \"") +
                               QDir::toNativeSeparators(storeFile()) + u'"'))
        << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("TNSNAMES"))) << shown.toStdString();
    EXPECT_EQ(adopted::waitForExit(updater, 30s), 1);
    EXPECT_TRUE(registered(brevantExeName).isEmpty());

    ASSERT_TRUE(QDir(storeFile()).removeRecursively());
    const platform::ProcessId client = runToClient();
    ASSERT_NE(client, 0u);
    expectClientOfTheVersionFolder(client);
}

// Signed recipes asked for, a site that publishes them unsigned, and no recipe stored yet: the
// box says why the service's recipe could not serve, not only that there is none.
TEST_F(WorkstationFault, ARefusedRecipeWithNothingStoredSaysWhyInTheBox)
{
    const RecipeKey vendor = makeRecipeKey(
        QString::fromStdString(makeTestFolder("vendor").string()), QStringLiteral("vendor"));
    qputenv("VOLTARI_RECIPE_PUBLIC_KEY", vendor.publicKey.toLatin1());
    auto unset = qScopeGuard([] { qunsetenv("VOLTARI_RECIPE_PUBLIC_KEY"); });

    platform::ProcessId updater = 0;
    const QString shown = errorBoxOfAStart(true, updater);
    ASSERT_FALSE(shown.isEmpty()) << "the run went on as if nothing were wrong";
    EXPECT_TRUE(shown.contains(QStringLiteral("No hay recetas Locales y en Solvane, para la "
                                              "versión: ") +
                               empresaVersion))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("La receta no tiene firma (") + fServiceUrl))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral(".sig: HTTP 404)"))) << shown.toStdString();
    const platform::WindowHandle again = waitForWindow(updater, selectionTitle);
    ASSERT_NE(again, 0u) << "the selection did not open again";
    press(again, QStringLiteral("Escape"));
    EXPECT_EQ(adopted::waitForExit(updater, 30s), 0);
    EXPECT_FALSE(QFileInfo::exists(versionFolder()));

    unset.dismiss();
    qunsetenv("VOLTARI_RECIPE_PUBLIC_KEY");
    const platform::ProcessId client = runToClient();
    ASSERT_NE(client, 0u);
    expectClientOfTheVersionFolder(client);
}

} // namespace
