/*
 * Turns a release folder into the files of a download site. Each release file is copied below
 * file/download and listed with its size and hashes in a JSON recipe stored under the product and
 * version; with a key set, a signature file goes next to the recipe. The recipe is written after
 * all copies and the signature after the recipe, so a failed copy leaves an earlier recipe as it
 * was. Failures are thrown as std::runtime_error, and what was written before them stays.
 */
#include "ReleasePublisher.h"

#include "RecipeSigner.h"
#include "distribution/FileManager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <limits>
#include <memory>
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

// Feeds the hash from the open file, so a large artefact is not loaded into memory as a whole.
QString fileSha256(const QString& fileName)
{
    QFile file(fileName);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        fail(QStringLiteral("Cannot read ") + fileName);
    }
    return QString::fromLatin1(hash.result().toHex());
}

// Written whole, readable by everyone (a web server's worker reads it).
void writeSiteFile(const QString& fileName, const QByteArray& content)
{
    makeParentFolder(fileName);
    QFile out(fileName);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(content) != content.size()) {
        fail(QStringLiteral("Cannot write ") + fileName);
    }
    out.setPermissions(out.permissions() | QFileDevice::ReadOther | QFileDevice::ReadGroup);
}

} // namespace

// A release folder without files still gives a recipe, with an empty "artefatos" list.
void TReleasePublisher::publish(const QString& releaseFolder, const QString& siteFolder) const
{
    // A key that cannot be used stops the publishing before anything is written.
    const std::unique_ptr<TRecipeSigner> signer =
        signingKeyFile.isEmpty() ? nullptr : std::make_unique<TRecipeSigner>(signingKeyFile);
    const QDir release(releaseFolder);
    QStringList files;
    // Hidden files are left out, as the filter does not name QDir::Hidden.
    QDirIterator it(releaseFolder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(release.relativeFilePath(it.next()));
    }
    // The iterator promises no order. Sorting keeps the recipe's text the same for the same files.
    std::sort(files.begin(), files.end());

    QJsonArray artefatos;
    for (const QString& fileUri : files) {
        const QString source = release.filePath(fileUri);
        const QFileInfo info(source);
        // The limit is 2147483647 bytes. Files earlier in the order have already been copied when
        // this stops the run.
        if (info.size() > std::numeric_limits<qint32>::max()) {
            fail(source + QStringLiteral(" is larger than an artefact may be"));
        }
        const QString target = siteFolder + QStringLiteral("/file/download/") + fileUri;
        makeParentFolder(target);
        // QFile::copy does not overwrite, so a file left by an earlier publishing has to go first.
        QFile::remove(target);
        if (!QFile::copy(source, target)) {
            fail(QStringLiteral("Cannot copy ") + source + QStringLiteral(" to ") + target);
        }
        // The copy takes over the permissions of the source, which may bar other users from
        // reading.
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ReadOther |
                                          QFileDevice::ReadGroup);
        // The name is split at its last dot: "a.tar.gz" gives "a.tar" and "gz". Folders appear
        // only in fileUri.
        artefatos.append(QJsonObject{{QStringLiteral("nome"), info.completeBaseName()},
                                     {QStringLiteral("extensao"), info.suffix()},
                                     {QStringLiteral("versao"), version},
                                     {QStringLiteral("fileUri"), fileUri},
                                     {QStringLiteral("sha1"), TFileManager::FileSHA1(source)},
                                     {QStringLiteral("filesize"), static_cast<qint64>(info.size())},
                                     {QStringLiteral("sha256"), fileSha256(source)}});
    }
    const QJsonObject recipe{{QStringLiteral("produtoID"), productId},
                             {QStringLiteral("produtoNome"), productName},
                             {QStringLiteral("versaoProduto"), version},
                             {QStringLiteral("schemaName"), schemaName},
                             {QStringLiteral("versaoBanco"), databaseVersion},
                             {QStringLiteral("artefatos"), artefatos}};
    const QString recipeFile =
        siteFolder + QStringLiteral("/voltariinterno/receita/") + productId + u'/' + version;
    // The same bytes are written and signed. Building the JSON a second time for the signature
    // could give a different text.
    const QByteArray body = QJsonDocument(recipe).toJson();
    writeSiteFile(recipeFile, body);
    const QString signatureFile = recipeFile + QStringLiteral(".sig");
    if (signer) {
        // The line break only ends the text file; it is not part of the base64.
        writeSiteFile(signatureFile, signer->sign(body) + '\n');
    } else {
        // A signature of an earlier publishing would not hold for this recipe.
        QFile::remove(signatureFile);
    }
}
