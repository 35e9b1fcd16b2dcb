/*
 * Hashes bytes block by block and compares the result with the one digest chosen at construction.
 */
#include "ArtefactDigest.h"

#include <QFile>

TArtefactDigest::TArtefactDigest(const TSQLArtefato& artefato)
    : fExpected(artefato.sha256.isEmpty() ? artefato.sha1 : artefato.sha256)
    , fDigest(artefato.sha256.isEmpty() ? TDigest::Algorithm::Sha1 : TDigest::Algorithm::Sha256)
{
    fDigest.Init();
}

void TArtefactDigest::read(const char* data, qint64 size)
{
    fDigest.Update(data, size);
}

bool TArtefactDigest::accepts(QString& reason)
{
    const QString digest = fDigest.Final();
    // Restarting here, whatever the outcome, lets the same object check another content without
    // the earlier bytes counting.
    fDigest.Init();
    fRefused = digest.compare(fExpected, Qt::CaseInsensitive) != 0;
    if (fRefused) {
        reason = QStringLiteral("el contenido no es el de la receta (resumen %1)").arg(digest);
    }
    return !fRefused;
}

bool TArtefactDigest::fileMatches(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    constexpr qint64 blockSize = 256 * 1024;
    QByteArray block(blockSize, Qt::Uninitialized);
    for (qint64 count = 0; (count = file.read(block.data(), blockSize)) > 0;) {
        read(block.constData(), count);
    }
    QString reason;
    const bool matches = accepts(reason);
    // The loop ends on 0 at the end of the file and on -1 after a read error, so the error is
    // checked too. Asking accepts first resets the hash even when reading failed.
    return matches && file.error() == QFileDevice::NoError;
}
