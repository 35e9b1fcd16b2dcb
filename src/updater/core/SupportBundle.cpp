#include "SupportBundle.h"

#include "ZipWriter.h"
#include "dbconfig/HostConfiguration.h"
#include "distribution/FileManager.h"
#include "platform/UserFolders.h"
#include "records/DTPRegistry.h"
#include "records/VoltariSettings.h"
#include "shared/RunLog.h"
#include "tns/DefaultTnsFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStorageInfo>
#include <QSysInfo>
#include <QUuid>

namespace {

const QString hidden = QStringLiteral("(oculto)");

QString stamp(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Every file under `folder`, as paths relative to it with "/", in a stable order.
QStringList filesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << QDir(folder).relativeFilePath(it.next());
    }
    files.sort();
    return files;
}

bool isSecretName(const QString& name)
{
    return name.contains(QStringLiteral("PASSWORD"), Qt::CaseInsensitive) ||
           name.contains(QStringLiteral("SECRET"), Qt::CaseInsensitive);
}

QByteArray systemText(const TFileManager& files)
{
    const QStorageInfo volume(files.rootPath());
    QString text;
    text += QStringLiteral("fecha: %1\n").arg(stamp(QDateTime::currentDateTime()));
    text += QStringLiteral("programa: %1 %2\n")
                .arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion());
    text += QStringLiteral("sistema: %1 (%2 %3, %4)\n")
                .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(),
                     QSysInfo::kernelVersion(), QSysInfo::currentCpuArchitecture());
    text += QStringLiteral("Qt: %1 (compilado con %2)\n")
                .arg(QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR));
    text += QStringLiteral("equipo: %1\n").arg(QSysInfo::machineHostName());
    text += QStringLiteral("usuario: %1\n").arg(QString::fromStdString(platform::userName()));
    text += QStringLiteral("instalación: %1\n").arg(QDir::toNativeSeparators(files.rootPath()));
    text += QStringLiteral("espacio libre: %1 MB de %2 MB\n")
                .arg(volume.bytesAvailable() / (1024 * 1024))
                .arg(volume.bytesTotal() / (1024 * 1024));
    return text.toUtf8();
}

QByteArray settingsText()
{
    const auto line = [](const QString& name, const QString& value) {
        return name + QStringLiteral(": ") + TRunLog::masked(value) + u'\n';
    };
    QString text;
    text += line(QStringLiteral("servicio de actualización"), TVoltariSettings::serviceAppUrl());
    text += line(QStringLiteral("servidor por defecto"), TVoltariSettings::defaultServerAddress());
    text += line(QStringLiteral("página del producto"), TVoltariSettings::productPageUrl());
    text += line(QStringLiteral("certificados adicionales"), TVoltariSettings::caCertificateFile());
    text += line(QStringLiteral("proxy"), TVoltariSettings::proxyUrl());
    text +=
        line(QStringLiteral("contraseña del proxy"),
             TVoltariSettings::proxyPassword().isEmpty() ? QStringLiteral("no guardada") : hidden);
    text += line(QStringLiteral("clave pública de recetas"), TVoltariSettings::recipePublicKey());
    text += line(QStringLiteral("controlador de Oracle"), TVoltariSettings::oracleDriver());
    text += line(QStringLiteral("usuario de Oracle"), TVoltariSettings::oracleUser());
    text += line(QStringLiteral("contraseña de Oracle"), hidden);
    text += line(QStringLiteral("última base"), TDTPRegistry::getDatabaseConection());
    text += line(QStringLiteral("último esquema"), TDTPRegistry::getBaseDados());
    text += line(QStringLiteral("TNSNAMES.ORA guardado"), TDTPRegistry::getTnsNamesFilePath());

    text += QStringLiteral("\nvariables de entorno:\n");
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QStringList names = environment.keys();
    names.sort();
    for (const QString& name : names) {
        if (name.startsWith(QStringLiteral("VOLTARI_")) ||
            name.startsWith(QStringLiteral("NLS_")) || name == u"TNS_ADMIN" ||
            name == u"ORACLE_HOME" || name == u"PATH") {
            text += line(name, isSecretName(name) ? hidden : environment.value(name));
        }
    }
    return text.toUtf8();
}

// Every table of the store, row by row, read without changing the file; a store that cannot
// be opened says why.
QByteArray storeText(const QString& storeFile)
{
    if (!QFileInfo::exists(storeFile)) {
        return QStringLiteral("no hay base local en %1\n")
            .arg(QDir::toNativeSeparators(storeFile))
            .toUtf8();
    }
    QString text;
    const QString connectionName = QUuid::createUuid().toString();
    {
        QSqlDatabase database =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        database.setDatabaseName(storeFile);
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QStringList tables;
        if (database.open()) {
            tables = database.tables();
            tables.sort();
        }
        if (tables.isEmpty()) {
            text += QStringLiteral("la base local %1 no se pudo leer: %2\n")
                        .arg(QDir::toNativeSeparators(storeFile), database.lastError().text());
        }
        for (const QString& table : tables) {
            text += QStringLiteral("== %1\n").arg(table);
            QSqlQuery query(database);
            if (!query.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(table))) {
                text += query.lastError().text() + u'\n';
                continue;
            }
            while (query.next()) {
                const QSqlRecord row = query.record();
                QStringList fields;
                for (int i = 0; i < row.count(); ++i) {
                    const QString value = isSecretName(row.fieldName(i))
                                              ? hidden
                                              : TRunLog::masked(row.value(i).toString());
                    fields << row.fieldName(i) + u'=' + value;
                }
                text += fields.join(QStringLiteral("; ")) + u'\n';
            }
        }
    }
    QSqlDatabase::removeDatabase(connectionName);
    return text.toUtf8();
}

// Each artefact with its size, its SHA-1 and whether its companion vouches for it; companions
// without an artefact and cut downloads are named as such.
QByteArray repositoryText(const QString& repository)
{
    QString text;
    const QStringList files = filesUnder(repository);
    const QSet<QString> present(files.cbegin(), files.cend());
    QSet<QString> vouched;
    for (const QString& file : files) {
        if (file.endsWith(QStringLiteral(".sha1"))) {
            continue;
        }
        const QString path = repository + file;
        if (file.endsWith(QStringLiteral(".download")) ||
            file.endsWith(QStringLiteral(".download.validator"))) {
            text += QStringLiteral("%1\t%2 bytes\tdescarga a medias\n")
                        .arg(file)
                        .arg(QFileInfo(path).size());
            continue;
        }
        const QString digest = TFileManager::FileSHA1(path).toUpper();
        const QString companionPath = TFileManager::existingCompanionPath(path);
        const QString companion = QDir(repository).relativeFilePath(companionPath);
        QString state;
        if (companionPath.isEmpty() || !present.contains(companion)) {
            state = QStringLiteral("sin compañero .sha1");
        } else {
            QFile file(repository + companion);
            const QString stored = file.open(QIODevice::ReadOnly)
                                       ? QString::fromLatin1(file.readAll()).trimmed()
                                       : QString();
            vouched.insert(companion);
            state = stored.compare(digest, Qt::CaseInsensitive) == 0
                        ? QStringLiteral("compañero correcto")
                        : QStringLiteral("el compañero dice %1").arg(stored.left(64));
        }
        text += QStringLiteral("%1\t%2 bytes\t%3\t%4\n")
                    .arg(file)
                    .arg(QFileInfo(path).size())
                    .arg(digest, state);
    }
    for (const QString& file : files) {
        if (file.endsWith(QStringLiteral(".sha1")) && !vouched.contains(file)) {
            text += QStringLiteral("%1\tcompañero sin archivo\n").arg(file);
        }
    }
    return text.toUtf8();
}

QByteArray versionFoldersText(const QString& bootFolder)
{
    QString text;
    for (const QString& file : filesUnder(bootFolder)) {
        const QFileInfo info(bootFolder + file);
        text += QStringLiteral("%1\t%2 bytes\t%3\n")
                    .arg(file)
                    .arg(info.size())
                    .arg(stamp(info.lastModified()));
    }
    return text.toUtf8();
}

} // namespace

QString TSupportBundle::defaultFileName()
{
    return QDir::cleanPath(
        QString::fromStdString(platform::profilePath()) + QStringLiteral("/voltari-soporte-") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
        QStringLiteral(".zip"));
}

void TSupportBundle::write(const QString& zipPath, const TFileManager& files)
{
    TZipWriter zip(zipPath);
    zip.add(QStringLiteral("sistema.txt"), systemText(files));
    zip.add(QStringLiteral("configuracion.txt"), settingsText());
    for (const QString& log : TRunLog::allFiles()) {
        QFile file(log);
        if (file.open(QIODevice::ReadOnly)) {
            zip.add(QStringLiteral("registro/") + QFileInfo(log).fileName(), file.readAll());
        }
    }
    zip.add(QStringLiteral("base-local.txt"), storeText(THostConfiguration::storeFileName()));
    zip.add(QStringLiteral("repositorio.txt"), repositoryText(files.repositoryPath()));
    zip.add(QStringLiteral("versiones.txt"),
            versionFoldersText(files.rootPath() + QStringLiteral("boot/")));
    QString tnsFile = TDTPRegistry::getTnsNamesFilePath();
    if (tnsFile.isEmpty()) {
        tnsFile = defaultTnsFileName();
    }
    QFile tns(tnsFile);
    zip.add(QStringLiteral("TNSNAMES.ORA"), tns.open(QIODevice::ReadOnly)
                                                ? tns.readAll()
                                                : QStringLiteral("no se pudo leer %1\n")
                                                      .arg(QDir::toNativeSeparators(tnsFile))
                                                      .toUtf8());
    zip.close();
    // The bundle holds the user's settings and logs: the user alone reads it, also where a
    // shared installation's file mask would give the group access.
    QFile::setPermissions(zipPath, QFile::ReadOwner | QFile::WriteOwner);
}
