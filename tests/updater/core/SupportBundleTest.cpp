#include "RunningProgram.h"
#include "TestFiles.h"
#include "TestSandbox.h"
#include "core/UpdaterEntry.h"
#include "distribution/FileManager.h"
#include "distribution/VoltariSQLite.h"
#include "platform/Registry.h"
#include "records/VoltariSettings.h"
#include "shared/LaunchIdentity.h"
#include "shared/RunLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <map>
#include <zip.h>

namespace {

using namespace std::chrono_literals;

// Every entry of a zip with its unpacked content; nothing when the zip cannot be read.
std::map<QString, QByteArray> unzip(const QString& path)
{
    std::map<QString, QByteArray> entries;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (archive == nullptr) {
        return entries;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (file == nullptr ||
            zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0) {
            continue;
        }
        QByteArray content(static_cast<qsizetype>(stat.size), '\0');
        zip_fread(file, content.data(), stat.size);
        zip_fclose(file);
        entries[QString::fromUtf8(stat.name)] = content;
    }
    zip_close(archive);
    return entries;
}

const QByteArray oraclePassword = "Secreto-de-Oracle-4711";
const QByteArray proxyPassword = "Secreto/del:Proxy-0815";
const QByteArray storedPassword = "Secreto-Guardado-2024";

// An installation that has seen some use: a repository with a good, a damaged and an unvouched
// artefact, a cut download and a stray companion; a version folder; a store with a recipe and a
// host configuration; a TNS file; a run log; and secrets in the settings and the environment.
class SupportBundle : public testing::Test {
protected:
    void SetUp() override
    {
        fRoot = QString::fromStdString(makeTestFolder("install").string()) + u'/';
        const QString shared = fRoot + QStringLiteral("boot/shared/");
        QDir().mkpath(shared);
        ASSERT_TRUE(QFile::copy(QStringLiteral(VOLTARI_UPDATER_PATH),
                                shared + QStringLiteral("Voltari.bootstrap.exe")));
        qputenv("VOLTARI_PATH", shared.toUtf8());

        const QString repository = fRoot + QStringLiteral("repository/APP/");
        writeTestFile(repository + QStringLiteral("brevant.exe"), "client");
        writeTestFile(
            repository + QStringLiteral("brevant.exe.sha1"),
            TFileManager::FileSHA1(repository + QStringLiteral("brevant.exe")).toLatin1());
        writeTestFile(repository + QStringLiteral("lib/reportes.dll"), "damaged");
        writeTestFile(repository + QStringLiteral("lib/reportes.sha1"),
                      "0123456789ABCDEF0123456789ABCDEF01234567");
        writeTestFile(repository + QStringLiteral("LEEME.txt"), "read me");
        writeTestFile(repository + QStringLiteral("datos.bin.download"), "half");
        writeTestFile(repository + QStringLiteral("viejo.sha1"), "89ABCDEF");
        writeTestFile(fRoot + QStringLiteral("boot/10.2.0.1/brevant.exe"), "client");

        {
            TVoltariSQLite store(nullptr, shared + QStringLiteral("Voltari.db3"));
            TReceitaRestResult recipe;
            recipe.receita.produtoID = QStringLiteral("BREVANT");
            recipe.receita.versaoProduto = QStringLiteral("10.2.0.1");
            TSQLArtefato artefact;
            artefact.nome = QStringLiteral("brevant");
            artefact.extensao = QStringLiteral("exe");
            artefact.fileUri = QStringLiteral("APP/brevant.exe");
            artefact.sha1 = QStringLiteral("ABCDEF");
            recipe.artefatos.append(artefact);
            ASSERT_TRUE(store.AddReceita(recipe));
            TSQLOracleConnection host;
            host.logonDatabase = QStringLiteral("PRODUCCION");
            host.schema = QStringLiteral("EMPRESA1");
            host.ip = QStringLiteral("http://127.0.0.1");
            host.porta = 8180;
            host.TipoConfiguracao = TTipoConfiguracao::tpManual;
            store.Add(host);
        }
        writeTestFile(qEnvironmentVariable("XDG_DATA_HOME") +
                          QStringLiteral("/Imbriq S.A./Oracle/TNSNAMES.ORA"),
                      "PRODUCCION = (DESCRIPTION = (ADDRESS = (HOST = 127.0.0.1)(PORT = 1521)))\n");
        TRunLog::write(QStringLiteral("una corrida anterior"));
        // What an administrator might have put in the settings by hand.
        platform::registry::writeString(platform::registry::Hive::CurrentUser,
                                        registryKeyPath.toStdString(), "OraclePassword",
                                        storedPassword.toStdString());
        fZip =
            QString::fromStdString(makeTestFolder("out").string()) + QStringLiteral("/soporte.zip");
    }

    // Runs the real updater for the bundle, without a display, with secrets in its environment.
    int writeBundle(const std::vector<std::string>& arguments)
    {
        RunningProgram updater(
            (fRoot + QStringLiteral("boot/shared/Voltari.bootstrap.exe")).toStdString(), arguments,
            {"DISPLAY=", "VOLTARI_ORACLE_PASSWORD=" + oraclePassword.toStdString(),
             "VOLTARI_PROXY_URL=http://ana:" + proxyPassword.toStdString() + "@127.0.0.1:3128"});
        return updater.waitForExit(60s).value_or(-1);
    }

    QString fRoot;
    QString fZip;
};

TEST_F(SupportBundle, HoldsWhatSupportNeedsAndNoSecret)
{
    ASSERT_EQ(writeBundle({supportBundleOption.toStdString(), fZip.toStdString(),
                           launchToken.toStdString()}),
              0);
    const std::map<QString, QByteArray> entries = unzip(fZip);
    std::vector<QString> names;
    for (const auto& entry : entries) {
        names.push_back(entry.first);
    }
    EXPECT_EQ(names, (std::vector<QString>{
                         QStringLiteral("TNSNAMES.ORA"), QStringLiteral("base-local.txt"),
                         QStringLiteral("configuracion.txt"),
                         QStringLiteral("registro/voltari.log"), QStringLiteral("repositorio.txt"),
                         QStringLiteral("sistema.txt"), QStringLiteral("versiones.txt")}));
    if (entries.size() != names.size() || entries.empty()) {
        return;
    }
    const auto text = [&](const char* name) {
        return QString::fromUtf8(entries.at(QString::fromLatin1(name)));
    };
    const QString repository = text("repositorio.txt");
    EXPECT_TRUE(repository.contains(
        QStringLiteral("APP/brevant.exe\t6 bytes\t%1\tcompañero correcto")
            .arg(TFileManager::FileSHA1(fRoot + QStringLiteral("repository/APP/brevant.exe")))))
        << repository.toStdString();
    EXPECT_TRUE(repository.contains(
        QStringLiteral("\tel compañero dice 0123456789ABCDEF0123456789ABCDEF01234567")));
    EXPECT_TRUE(repository.contains(QStringLiteral("APP/LEEME.txt\t7 bytes\t")) &&
                repository.contains(QStringLiteral("\tsin compañero .sha1")));
    EXPECT_TRUE(
        repository.contains(QStringLiteral("APP/datos.bin.download\t4 bytes\tdescarga a medias")));
    EXPECT_TRUE(repository.contains(QStringLiteral("APP/viejo.sha1\tcompañero sin archivo")));
    EXPECT_TRUE(text("versiones.txt").contains(QStringLiteral("10.2.0.1/brevant.exe\t6 bytes")));
    const QString store = text("base-local.txt");
    EXPECT_TRUE(store.contains(QStringLiteral("versaoProduto=10.2.0.1")) &&
                store.contains(QStringLiteral("fileUri=APP/brevant.exe")) &&
                store.contains(QStringLiteral("logonDatabase=PRODUCCION")))
        << store.toStdString();
    const QString settings = text("configuracion.txt");
    EXPECT_TRUE(settings.contains(QStringLiteral("proxy: http://ana:***@127.0.0.1:3128")))
        << settings.toStdString();
    EXPECT_TRUE(settings.contains(QStringLiteral("VOLTARI_ORACLE_PASSWORD: (oculto)")));
    EXPECT_TRUE(text("TNSNAMES.ORA").startsWith(QStringLiteral("PRODUCCION = ")));
    EXPECT_TRUE(
        text("sistema.txt").contains(QStringLiteral("Qt: ") + QString::fromLatin1(qVersion())));
    EXPECT_TRUE(text("registro/voltari.log").contains(QStringLiteral("una corrida anterior")));

    // No secret anywhere: neither in an unpacked entry nor in the zip's own bytes.
    const QByteArray packed = readTestFile(fZip);
    for (const QByteArray& secret : {oraclePassword, proxyPassword, storedPassword}) {
        EXPECT_FALSE(packed.contains(secret)) << secret.toStdString();
        for (const auto& [name, content] : entries) {
            EXPECT_FALSE(content.contains(secret))
                << secret.toStdString() << " in " << name.toStdString();
        }
    }
}

TEST_F(SupportBundle, WithoutANameItGoesToTheHomeFolderAndWithoutTheTokenNothingIsWritten)
{
    ASSERT_EQ(writeBundle({supportBundleOption.toStdString()}), 2);
    const QString home = qEnvironmentVariable("HOME");
    EXPECT_TRUE(QDir(home).entryList({QStringLiteral("voltari-soporte-*.zip")}).isEmpty());

    ASSERT_EQ(writeBundle({supportBundleOption.toStdString(), launchToken.toStdString()}), 0);
    const QStringList written = QDir(home).entryList({QStringLiteral("voltari-soporte-*.zip")});
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(unzip(home + u'/' + written[0]).size(), 7u);
}

TEST_F(SupportBundle, AZipThatCannotBeWrittenEndsWithOneAndSaysWhy)
{
    const QString nowhere = fZip + QStringLiteral(".missing/soporte.zip");
    ASSERT_EQ(writeBundle({supportBundleOption.toStdString(), nowhere.toStdString(),
                           launchToken.toStdString()}),
              1);
    EXPECT_FALSE(QFileInfo::exists(nowhere));
    QFile log(TRunLog::filePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        QString::fromUtf8(log.readAll())
            .contains(QStringLiteral("No se pudo escribir el archivo \"%1\"").arg(nowhere)));
}

} // namespace
