#include "ReleasePublisher.h"

#include "distribution/FileManager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

void makeParentFolder(const QString& file)
{
    if (!QDir().mkpath(QFileInfo(file).path())) {
        fail(QStringLiteral("Cannot create the folder of ") + file);
    }
}

} // namespace

void TReleasePublisher::publish(const QString& releaseFolder, const QString& siteFolder) const
{
    const QDir release(releaseFolder);
    QStringList files;
    QDirIterator it(releaseFolder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(release.relativeFilePath(it.next()));
    }
    std::sort(files.begin(), files.end());

    QJsonArray artefatos;
    for (const QString& fileUri : files) {
        const QString source = release.filePath(fileUri);
        const QFileInfo info(source);
        if (info.size() > std::numeric_limits<qint32>::max()) {
            fail(source + QStringLiteral(" is larger than an artefact may be"));
        }
        const QString target = siteFolder + QStringLiteral("/file/download/") + fileUri;
        makeParentFolder(target);
        QFile::remove(target);
        if (!QFile::copy(source, target)) {
            fail(QStringLiteral("Cannot copy ") + source + QStringLiteral(" to ") + target);
        }
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ReadOther |
                                          QFileDevice::ReadGroup);
        artefatos.append(
            QJsonObject{{QStringLiteral("nome"), info.completeBaseName()},
                        {QStringLiteral("extensao"), info.suffix()},
                        {QStringLiteral("versao"), version},
                        {QStringLiteral("fileUri"), fileUri},
                        {QStringLiteral("sha1"), TFileManager::FileSHA1(source)},
                        {QStringLiteral("filesize"), static_cast<qint64>(info.size())}});
    }
    const QJsonObject recipe{{QStringLiteral("produtoID"), productId},
                             {QStringLiteral("produtoNome"), productName},
                             {QStringLiteral("versaoProduto"), version},
                             {QStringLiteral("schemaName"), schemaName},
                             {QStringLiteral("versaoBanco"), databaseVersion},
                             {QStringLiteral("artefatos"), artefatos}};
    const QString recipeFile =
        siteFolder + QStringLiteral("/voltariinterno/receita/") + productId + u'/' + version;
    makeParentFolder(recipeFile);
    QFile out(recipeFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(QJsonDocument(recipe).toJson()) < 0) {
        fail(QStringLiteral("Cannot write ") + recipeFile);
    }
    out.setPermissions(out.permissions() | QFileDevice::ReadOther | QFileDevice::ReadGroup);
}
