#include "ArtefactSink.h"

#include "platform/DurableFiles.h"
#include "shared/FileCopy.h"

TArtefactSink::~TArtefactSink()
{
    if (fTemporary.isOpen()) {
        fTemporary.remove();
    }
}

bool TArtefactSink::open(const QString& target, const QString& expectedSha1)
{
    fTarget = target;
    fExpectedSha1 = expectedSha1.toUpper();
    fReceived = 0;
    fWriteBehind = 0;
    fWriteFailed = false;
    fTemporary.setFileName(target + QStringLiteral(".download"));
    if (!fTemporary.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    fHash.Init();
    return true;
}

bool TArtefactSink::write(const char* data, qint64 size)
{
    fHash.Update(data, size);
    if (!fWriteFailed && fTemporary.write(data, size) != size) {
        fWriteFailed = true;
    }
    // The disk starts on what has arrived while the rest comes, so that the flush before the
    // file takes its place has little left to wait for.
    const qint64 received = fReceived.load(std::memory_order_relaxed) + size;
    if (received - fWriteBehind >= writeBehindStep && !fWriteFailed && fTemporary.flush()) {
        platform::startWritingToDisk(fTemporary.handle(), fWriteBehind, received - fWriteBehind);
        fWriteBehind = received;
    }
    fReceived.store(received, std::memory_order_relaxed);
    return !fWriteFailed;
}

bool TArtefactSink::verify(bool transferEnded)
{
    fDigest = fHash.Final();
    fTemporary.close();
    const bool ended = transferEnded && !fWriteFailed && fTemporary.error() == QFileDevice::NoError;
    const bool wanted = fExpectedSha1.isEmpty() || fDigest == fExpectedSha1;
    if (ended && wanted) {
        return true;
    }
    fTemporary.remove();
    return false;
}

bool TArtefactSink::finish(bool transferEnded)
{
    if (verify(transferEnded) && replaceFile(fTemporary.fileName(), fTarget)) {
        return true;
    }
    fTemporary.remove();
    return false;
}
