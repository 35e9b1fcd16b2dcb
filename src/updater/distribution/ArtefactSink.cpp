#include "ArtefactSink.h"

#include "platform/DurableFiles.h"
#include "shared/FileCopy.h"
#include "shared/NewFiles.h"

#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>

namespace {
constexpr qint64 hashReadSize = 1024 * 1024;
}

TArtefactSink::~TArtefactSink()
{
    if (fTemporary.isOpen()) {
        discard();
    }
}

void TArtefactSink::start(const QString& target, const QString& expectedSha1,
                          const QString& expectedSha256)
{
    if (fTemporary.isOpen()) {
        fTemporary.close();
    }
    fTarget = target;
    fExpectedSha1 = expectedSha1.toUpper();
    fExpectedSha256 = expectedSha256.toLower();
    fValidator.clear();
    fValidatorOnDisk = false;
    fContinuesFrom = 0;
    fReceived = 0;
    fWriteBehind = 0;
    fWriteFailed = false;
    fDiskFull = false;
    fSizeLimit = -1;
    fOversize = false;
    fTemporaryPath.clear();
    fHash.Init(!fExpectedSha256.isEmpty());
}

bool TArtefactSink::open(const QString& target, const QString& expectedSha1,
                         const QString& expectedSha256)
{
    start(target, expectedSha1, expectedSha256);
    QFile::remove(validatorFile());
    // Made new under a name of its own, then given the name a later run looks for: a rename
    // replaces a link there, never what it leads to.
    const QString made = openUniqueFile(fTemporary, keptFile());
    if (made.isEmpty()) {
        return false;
    }
    if (!platform::renameReplacing(made.toStdString(), keptFile().toStdString())) {
        fTemporary.close();
        QFile::remove(made);
        return false;
    }
    fTemporaryPath = keptFile();
    return true;
}

bool TArtefactSink::openToContinue(const QString& target, const QString& expectedSha1,
                                   const QString& expectedSha256, qint64 expectedSize)
{
    start(target, expectedSha1, expectedSha256);
    return takeUpKeptBytes(expectedSize) || open(target, expectedSha1, expectedSha256);
}

bool TArtefactSink::takeUpKeptBytes(qint64 expectedSize)
{
    // Without a digest to check the whole file against, kept bytes are never trusted.
    QFile tag;
    if (fExpectedSha1.isEmpty() || !openPlainFile(tag, validatorFile(), false)) {
        return false;
    }
    const QByteArray validator = tag.readAll().trimmed();
    tag.close();
    // It goes into a request header as it stands.
    const bool printable = std::all_of(validator.begin(), validator.end(),
                                       [](char c) { return c >= 0x20 && c < 0x7f; });
    // Only a plain file is taken up: a link planted under the name would have this process
    // write to what it leads to. Its bytes are hashed whole, so their origin does not matter.
    if (validator.isEmpty() || !printable || !openPlainFile(fTemporary, keptFile(), true)) {
        return false;
    }
    const qint64 kept = fTemporary.size();
    if (kept <= 0 || (expectedSize > 0 && kept >= expectedSize)) {
        fTemporary.close();
        return false;
    }
    QByteArray block(hashReadSize, Qt::Uninitialized);
    for (qint64 hashed = 0; hashed < kept;) {
        const qint64 count = fTemporary.read(block.data(), qMin(hashReadSize, kept - hashed));
        if (count <= 0) {
            fTemporary.close();
            return false;
        }
        fHash.Update(block.constData(), count);
        hashed += count;
    }
    fTemporaryPath = keptFile();
    fValidator = validator;
    fValidatorOnDisk = true;
    fContinuesFrom = kept;
    fReceived = kept;
    fWriteBehind = kept;
    return true;
}

bool TArtefactSink::restart()
{
    if (!fTemporary.resize(0) || !fTemporary.seek(0)) {
        return false;
    }
    fHash.Init(!fExpectedSha256.isEmpty());
    fContinuesFrom = 0;
    fReceived = 0;
    fWriteBehind = 0;
    return true;
}

bool TArtefactSink::begin(qint64 offset, const QByteArray& validator)
{
    if (offset != fContinuesFrom && (offset != 0 || !restart())) {
        return false;
    }
    if (validator != fValidator) {
        if (fValidatorOnDisk) {
            QFile::remove(validatorFile());
            fValidatorOnDisk = false;
        }
        fValidator = validator;
    }
    return true;
}

void TArtefactSink::keepValidator()
{
    if (fValidatorOnDisk || fValidator.isEmpty()) {
        return;
    }
    // Made like the temporary file (see open).
    QFile tag;
    const QString tagPath = openUniqueFile(tag, validatorFile());
    const bool written = !tagPath.isEmpty() && tag.write(fValidator) == fValidator.size() &&
                         (tag.close(), tag.error() == QFileDevice::NoError);
    if (written &&
        platform::renameReplacing(tagPath.toStdString(), validatorFile().toStdString())) {
        fValidatorOnDisk = true;
    } else {
        QFile::remove(tagPath);
        fValidator.clear();
    }
}

bool TArtefactSink::write(const char* data, qint64 size)
{
    if (fOversize ||
        (fSizeLimit >= 0 && size > fSizeLimit - fReceived.load(std::memory_order_relaxed))) {
        fOversize = true;
        return false;
    }
    fHash.Update(data, size);
    // A short write is followed by one for the rest, which tells why the disk took no more.
    for (qint64 written = 0; !fWriteFailed && written < size;) {
        const qint64 count = fTemporary.write(data + written, size - written);
        if (count <= 0) {
            noteWriteFailure(size - written);
        } else {
            written += count;
        }
    }
    // The disk starts on what has arrived while the rest comes, so that the flush before the
    // file takes its place has little left to wait for.
    const qint64 received = fReceived.load(std::memory_order_relaxed) + size;
    if (received - fWriteBehind >= writeBehindStep && !fWriteFailed && fTemporary.flush()) {
        platform::startWritingToDisk(fTemporary.handle(), fWriteBehind, received - fWriteBehind);
        fWriteBehind = received;
        // From here on the download is worth continuing if this process is ended.
        keepValidator();
    }
    fReceived.store(received, std::memory_order_relaxed);
    return !fWriteFailed;
}

bool TArtefactSink::verify(bool transferEnded)
{
    fDigest = fHash.Final();
    fTemporary.close();
    // The last buffered bytes reach the file only now.
    if (!fWriteFailed && fTemporary.error() != QFileDevice::NoError) {
        noteWriteFailure(0);
    }
    const bool intact = !fWriteFailed && !fOversize && fTemporary.error() == QFileDevice::NoError;
    const bool sha1Matches = fExpectedSha1.isEmpty() || fDigest == fExpectedSha1;
    const bool wanted =
        sha1Matches && (fExpectedSha256.isEmpty() || fHash.sha256() == fExpectedSha256);
    fSha256Mismatch = transferEnded && intact && sha1Matches && !wanted;
    if (transferEnded && intact && wanted) {
        if (fValidatorOnDisk) {
            QFile::remove(validatorFile());
        }
        return true;
    }
    // What a cut transfer brought, with the server's validator for it, is kept for the rest.
    if (!transferEnded && intact && received() > 0) {
        keepValidator();
        if (fValidatorOnDisk) {
            return false;
        }
    }
    discard();
    return false;
}

void TArtefactSink::discard()
{
    fTemporary.close();
    if (!fTemporaryPath.isEmpty()) {
        QFile::remove(fTemporaryPath);
    }
    QFile::remove(validatorFile());
}

bool TArtefactSink::finish(bool transferEnded)
{
    if (verify(transferEnded) && replaceFile(fTemporaryPath, fTarget)) {
        return true;
    }
    discard();
    return false;
}

void TArtefactSink::noteWriteFailure(qint64 unwritten)
{
    fWriteFailed = true;
    // Qt tells a full disk apart on Unix only (ResourceError); elsewhere the room left on the
    // volume decides: less than what could not be written, with a margin for what the file
    // system keeps for itself.
    constexpr qint64 margin = 1024 * 1024;
    const QStorageInfo volume(QFileInfo(fTarget).absolutePath());
    fDiskFull = fTemporary.error() == QFileDevice::ResourceError ||
                (volume.isValid() && volume.bytesAvailable() < unwritten + margin);
}

QString TArtefactSink::keptFile() const
{
    return fTarget + QStringLiteral(".download");
}

QString TArtefactSink::validatorFile() const
{
    return keptFile() + QStringLiteral(".validator");
}
