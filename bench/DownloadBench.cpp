// Measures the artefact distribution against a real update site.
//   download-bench sync SERVICE_URL PRODUCT VERSION   fetch a recipe's artefacts into the
//                                                      repository of VOLTARI_PATH (empty)
//   download-bench analyse COUNT                       analysis of COUNT present artefacts
//   download-bench layout COUNT KIB                    copies COUNT present artefacts of KIB
//                                                      KiB each into a version folder: plain,
//                                                      then checked against their SHA-1, then
//                                                      against their SHA-256
//   download-bench sha1 FILE                           FileSHA1 of a file
//   download-bench flush FOLDER                        writes every file under FOLDER, and the
//                                                      folders, to the disk as the downloader
//                                                      does (for another program's downloads)
// Each prints one line "seconds=S" (and what it checked); the exit code is 0 when the work
// was done correctly.
#include "distribution/ArtefactDigest.h"
#include "distribution/ClientRest.h"
#include "distribution/FileManager.h"
#include "platform/DurableFiles.h"
#include "shared/FileCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <exception>
#include <optional>

namespace {

QTextStream out(stdout);

int sync(const QString& serviceUrl, const QString& product, const QString& version)
{
    TClientRest client(serviceUrl);
    const TReceitaRestResult receita = client.getReceita(product, version);
    if (!receita.MensagemErroServidor.isEmpty() || receita.artefatos.isEmpty()) {
        out << "no recipe: " << receita.MensagemErroServidor << Qt::endl;
        return 1;
    }
    TFileManager manager;
    QElapsedTimer clock;
    clock.start();
    const QStringList failed = client.downloadFileThread(receita, manager).failures;
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    out << "seconds=" << seconds << " artefacts=" << receita.artefatos.size()
        << " failed=" << failed.size() << Qt::endl;
    return failed.isEmpty() ? 0 : 1;
}

int analyse(int count)
{
    TFileManager manager;
    TReceitaRestResult receita;
    for (int i = 0; i < count; ++i) {
        TSQLArtefato artefato;
        artefato.nome = QStringLiteral("file%1").arg(i);
        artefato.extensao = QStringLiteral("dll");
        artefato.fileUri = QStringLiteral("APP/%1/file%2.dll").arg(i % 100).arg(i);
        manager.copyFileToRepository(QByteArray::number(i), artefato.fileUri);
        manager.createOrUpdateFileSHA1(artefato.fileUri);
        artefato.sha1 = manager.getContentFileSHA1(artefato.fileUri);
        receita.artefatos.append(artefato);
    }
    // Every artefact is present, so the run is the analysis phase alone.
    TClientRest client(QStringLiteral("http://127.0.0.1:9/unused/"));
    QElapsedTimer clock;
    clock.start();
    const QStringList failed = client.downloadFileThread(receita, manager).failures;
    out << "seconds=" << static_cast<double>(clock.nsecsElapsed()) / 1e9 << " artefacts=" << count
        << " failed=" << failed.size() << Qt::endl;
    return failed.isEmpty() ? 0 : 1;
}

// The version folder is laid out from the repository at every start; the copies are checked
// against the recipe's digest as they are made. Each pass copies every artefact over its copy
// of the pass before, as a start does; the repository is in the cache after the first pass.
int layout(int count, int kibibytes)
{
    TFileManager manager;
    manager.createRootVersionPath(QStringLiteral("bench"));
    QList<TSQLArtefato> artefatos;
    QByteArray bytes(kibibytes * 1024, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        TSQLArtefato artefato;
        artefato.nome = QStringLiteral("file%1").arg(i);
        artefato.extensao = QStringLiteral("dll");
        artefato.fileUri = QStringLiteral("APP/%1/file%2.dll").arg(i % 100).arg(i);
        bytes.fill(static_cast<char>(i));
        manager.copyFileToRepository(bytes, artefato.fileUri);
        artefato.sha1 = TFileManager::FileSHA1(manager.getFullFileName(artefato.fileUri));
        TDigest sha256(TDigest::Algorithm::Sha256);
        sha256.Init();
        sha256.Update(bytes.constData(), bytes.size());
        artefato.sha256 = sha256.Final().toLower();
        artefatos.append(artefato);
    }
    const auto pass = [&](const char* name, bool checked, bool withSha256) {
        QElapsedTimer clock;
        clock.start();
        int failed = 0;
        for (TSQLArtefato artefato : artefatos) {
            if (!withSha256) {
                artefato.sha256.clear();
            }
            std::optional<TArtefactDigest> digest;
            if (checked) {
                digest.emplace(artefato);
            }
            const bool copied =
                copyFileReplacing(manager.getFullFileName(artefato.fileUri),
                                  manager.versionPath() + artefato.nome + u'.' + artefato.extensao,
                                  nullptr, TDurability::Cached, digest ? &*digest : nullptr);
            failed += copied ? 0 : 1;
        }
        out << name << " seconds=" << static_cast<double>(clock.nsecsElapsed()) / 1e9
            << " artefacts=" << count << " failed=" << failed << Qt::endl;
        return failed;
    };
    pass("warm-up", false, false);
    const int failed = pass("plain", false, false) + pass("sha1", true, false) +
                       pass("sha256", true, true) + pass("plain", false, false);
    return failed == 0 ? 0 : 1;
}

int sha1(const QString& file)
{
    QElapsedTimer clock;
    clock.start();
    const QString digest = TFileManager::FileSHA1(file);
    out << "seconds=" << static_cast<double>(clock.nsecsElapsed()) / 1e9 << " sha1=" << digest
        << Qt::endl;
    return digest.isEmpty() ? 1 : 0;
}

int flush(const QString& folder)
{
    QElapsedTimer clock;
    clock.start();
    std::vector<std::string> paths{folder.toStdString()};
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        paths.push_back(it.next().toStdString());
    }
    std::string error;
    const bool flushed = platform::flushFilesToDisk(paths, &error);
    out << "seconds=" << static_cast<double>(clock.nsecsElapsed()) / 1e9
        << " files=" << paths.size() << (flushed ? "" : " error=") << QString::fromStdString(error)
        << Qt::endl;
    return flushed ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString mode = arguments.value(1);
    try {
        if (mode == u"sync" && arguments.size() == 5) {
            return sync(arguments[2], arguments[3], arguments[4]);
        }
        if (mode == u"analyse" && arguments.size() == 3) {
            return analyse(arguments[2].toInt());
        }
        if (mode == u"layout" && arguments.size() == 4) {
            return layout(arguments[2].toInt(), arguments[3].toInt());
        }
        if (mode == u"sha1" && arguments.size() == 3) {
            return sha1(arguments[2]);
        }
        if (mode == u"flush" && arguments.size() == 3) {
            return flush(arguments[2]);
        }
    } catch (const std::exception& error) {
        out << "error: " << error.what() << Qt::endl;
        return 1;
    }
    out << "usage: download-bench sync URL PRODUCT VERSION | analyse COUNT | layout COUNT KIB | "
           "sha1 FILE | flush FOLDER"
        << Qt::endl;
    return 2;
}
