#include "Installation.h"

#include "AdoptedProcesses.h"
#include "LocalHttpServer.h"
#include "OracleStandin.h"
#include "ReleasePublisher.h"
#include "TestDesktop.h"
#include "TestFiles.h"
#include "TestSandbox.h"
#include "UserSettings.h"
#include "Waiting.h"
#include "platform/UserFolders.h"
#include "shared/InstanceQueries.h"
#include "shared/LaunchIdentity.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <map>

using namespace std::chrono_literals;

namespace {

constexpr auto programWait = 30s;

std::map<QString, QString> siteState()
{
    std::map<QString, QString> values;
    for (const QByteArray& line :
         readTestFile(QStringLiteral(VOLTARI_E2E_SITE_STATE "/site.env")).split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0) {
            values[QString::fromUtf8(line.left(equals))] = QString::fromUtf8(line.mid(equals + 1));
        }
    }
    return values;
}

void copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(source);
        QDir().mkpath(QFileInfo(target).path());
        ASSERT_TRUE(QFile::copy(source, target)) << source.toStdString();
    }
}

void setVariable(const char* name, const QString& value)
{
    qputenv(name, value.toUtf8());
}

} // namespace

void Installation::SetUp()
{
    ASSERT_TRUE(testdesktop::available()) << "window tests need an X display (DISPLAY)";
    ASSERT_TRUE(adopted::adoptOrphans());
    if (!usersettings::mayForget()) {
        GTEST_SKIP() << "the programs would use and change this user's own settings: run under "
                        "a throwaway user (scripts/test-windows)";
    }
    ASSERT_TRUE(usersettings::forget()) << "the settings of an earlier run stay";
    const std::map<QString, QString> database = oracleStandinState();
    ASSERT_TRUE(database.contains(QStringLiteral("TNS_ADMIN")))
        << "the stand-in database is not running";
    const std::map<QString, QString> site = siteState();
    ASSERT_TRUE(site.contains(QStringLiteral("VOLTARI_SITE_PORT")))
        << "the update site is not being served";

    // Paths with '/' throughout: the programs report theirs so (Qt's form) on every system.
    const QString work =
        QDir::fromNativeSeparators(QString::fromStdString(makeTestFolder("workstation").string()));
    fRoot = work + QStringLiteral("/install/");
    copyTree(QStringLiteral(VOLTARI_E2E_INSTALL), fRoot);
    ASSERT_FALSE(HasFatalFailure());

    // The selection dialog only reads a TNS file inside the user's profile (on Windows the
    // sandbox's %APPDATA% already is one of its folders).
    setVariable("XDG_DATA_HOME", qEnvironmentVariable("HOME") + QStringLiteral("/.local/share"));
    const QString roaming = roamingFolder();
    const QString oracleFolder = roaming + QStringLiteral("/Imbriq S.A./Oracle");
    writeTestFile(
        oracleFolder + QStringLiteral("/TNSNAMES.ORA"),
        readTestFile(database.at(QStringLiteral("TNS_ADMIN")) + QStringLiteral("/TNSNAMES.ORA")));
    setVariable("TNS_ADMIN", oracleFolder);
    setVariable("VOLTARI_ORACLE_DRIVER", QStringLiteral("QPSQL"));
    qunsetenv("VOLTARI_ORACLE_USER");
    qunsetenv("VOLTARI_ORACLE_PASSWORD");

    // Each test has a folder of its own on the shared site; no default host is ever asked.
    const QString siteFolder =
        QStringLiteral("workstation-%1").arg(QCoreApplication::applicationPid());
    fSite = site.at(QStringLiteral("VOLTARI_SITE_ROOT")) + u'/' + siteFolder;
    const QString server =
        QStringLiteral("http://127.0.0.1:") + site.at(QStringLiteral("VOLTARI_SITE_PORT"));
    fServiceUrl = server + u'/' + siteFolder + QStringLiteral("/platform-api/rest/");
    fSiteLog = site.at(QStringLiteral("VOLTARI_SITE_LOG"));
    setVariable("VOLTARI_SERVICE_URL", fServiceUrl);
    setVariable("VOLTARI_DEFAULT_SERVER", QStringLiteral("http://127.0.0.1"));
    setVariable("VOLTARI_PRODUCT_PAGE_URL", server + QStringLiteral("/nuvelix/"));

    fReport = work + QStringLiteral("/client-report.txt");
    setVariable("BREVANT_STANDIN_REPORT", fReport);

    fRelease = work + QStringLiteral("/release");
    QDir().mkpath(fRelease + QStringLiteral("/APP/lib"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VOLTARI_STANDIN_PATH),
                            fRelease + QStringLiteral("/APP/brevant.exe")));
    addToRelease(QStringLiteral("APP/lib/reportes.dll"), "report library");
    addToRelease(QStringLiteral("APP/LEEME.txt"), "Imbriq ERP");
    publish();
}

void Installation::TearDown()
{
    for (const platform::ProcessId pid : fInstances.ProcessIDs()) {
        adopted::end(pid);
    }
    releaseKeys({QStringLiteral("Return"), QStringLiteral("Escape")});
    usersettings::forget();
    if (!fSite.isEmpty()) {
        QDir(fSite).removeRecursively();
    }
}

void Installation::publish(const QString& version, const QString& schema) const
{
    const TReleasePublisher publisher{QStringLiteral("BREVANT"), QStringLiteral("Imbriq ERP"),
                                      version, schema, version};
    publisher.publish(fRelease, fSite + QStringLiteral("/platform-api/rest"));
}

void Installation::addToRelease(const QString& fileUri, const QByteArray& content) const
{
    writeTestFile(fRelease + u'/' + fileUri, content);
}

void Installation::damageOnSite(const QString& fileUri, const QByteArray& content) const
{
    writeTestFile(fSite + QStringLiteral("/platform-api/rest/file/download/") + fileUri, content);
}

void Installation::editPublishedArtefact(const QString& fileUri,
                                         const std::function<void(QJsonObject&)>& edit) const
{
    const QString file = fSite +
                         QStringLiteral("/platform-api/rest/voltariinterno/receita/BREVANT/") +
                         empresaVersion;
    QJsonObject recipe = QJsonDocument::fromJson(readTestFile(file)).object();
    QJsonArray artefacts = recipe[QStringLiteral("artefatos")].toArray();
    for (qsizetype i = 0; i < artefacts.size(); ++i) {
        QJsonObject artefact = artefacts[i].toObject();
        if (artefact[QStringLiteral("fileUri")].toString() == fileUri) {
            edit(artefact);
            artefacts[i] = artefact;
        }
    }
    recipe[QStringLiteral("artefatos")] = artefacts;
    writeTestFile(file, QJsonDocument(recipe).toJson());
}

void Installation::serviceStopped()
{
    setVariable("VOLTARI_SERVICE_URL",
                QStringLiteral("http://127.0.0.1:%1/platform-api/rest/").arg(closedLocalPort()));
}

std::unique_ptr<RunningProgram>
Installation::launch(const std::vector<std::string>& arguments) const
{
    const std::string launcher = (fRoot + launcherExeName).toStdString();
    if (fStartedThrough.empty()) {
        return std::make_unique<RunningProgram>(launcher, arguments);
    }
    std::vector<std::string> command(fStartedThrough.begin() + 1, fStartedThrough.end());
    command.push_back(launcher);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return std::make_unique<RunningProgram>(fStartedThrough.front(), command);
}

QList<platform::ProcessId> Installation::registered(const QString& exeName) const
{
    QList<platform::ProcessId> found;
    for (const platform::ProcessId pid : fInstances.ProcessIDs()) {
        if (processNameFromPid(pid).compare(exeName, Qt::CaseInsensitive) == 0) {
            found.append(pid);
        }
    }
    return found;
}

platform::ProcessId Installation::waitForRegistered(const QString& exeName,
                                                    platform::ProcessId other) const
{
    platform::ProcessId found = 0;
    waitUntil(
        [&] {
            for (const platform::ProcessId pid : registered(exeName)) {
                if (pid != other) {
                    found = pid;
                }
            }
            return found != 0;
        },
        programWait);
    return found;
}

platform::ProcessId Installation::confirmSelection(platform::ProcessId otherUpdater) const
{
    const platform::ProcessId updater = waitForRegistered(updaterExeName, otherUpdater);
    EXPECT_NE(updater, 0u) << "no updater started";
    const platform::WindowHandle dialog = waitForWindow(updater, selectionTitle);
    EXPECT_NE(dialog, 0u) << "the updater showed no selection dialog";
    if (dialog != 0) {
        expectInFront(updater, dialog);
        press(dialog, QStringLiteral("Return"));
    }
    return updater;
}

platform::ProcessId Installation::waitForClient() const
{
    const platform::ProcessId client = waitForRegistered(brevantExeName);
    if (client == 0 || waitForWindow(client, QStringLiteral("Imbriq ERP")) == 0) {
        return 0;
    }
    return client;
}

QStringList Installation::clientReport() const
{
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(fReport).size() > 0; }, programWait));
    // The client writes its report as a text file: on Windows with CR LF.
    return QString::fromUtf8(readTestFile(fReport))
        .split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
}

void Installation::forgetClientReport() const
{
    QFile::remove(fReport);
}

QString Installation::roamingFolder()
{
    return QDir::fromNativeSeparators(QString::fromStdString(platform::roamingDataPath()));
}

QString Installation::programPath(platform::ProcessId pid)
{
    return QFileInfo(QString::fromStdString(platform::executablePath(pid))).canonicalFilePath();
}

QByteArray Installation::runningProgram(platform::ProcessId pid)
{
    const QString path = programPath(pid);
    EXPECT_FALSE(path.isEmpty()) << "no program path for process " << pid;
    return path.isEmpty() ? QByteArray() : readTestFile(path);
}

std::vector<std::string> Installation::sessionEnvironment(const QString& folder)
{
#ifdef _WIN32
    // A session's runtime folder is under its temp folder.
    const std::string native = QDir::toNativeSeparators(folder).toStdString();
    return {"TMP=" + native, "TEMP=" + native};
#else
    return {"XDG_RUNTIME_DIR=" + folder.toStdString()};
#endif
}

QString Installation::sessionRegistryFolder(const QString& folder)
{
#ifdef _WIN32
    return folder + QStringLiteral("/voltari-runtime");
#else
    return folder;
#endif
}
