#include "DigestCheckedCopy.h"

#include "platform/DurableFiles.h"
#include "platform/ExecutableFiles.h"

#include <QFile>
#include <QTemporaryFile>
#include <string>

namespace {

bool fail(QString* error, const QString& reason)
{
    if (error != nullptr) {
        *error = reason;
    }
    return false;
}

} // namespace

QString TFileDigest::algorithmName() const
{
    return algorithm == QCryptographicHash::Sha1 ? QStringLiteral("SHA-1")
                                                 : QStringLiteral("SHA-256");
}

bool copyFileWithDigest(const QString& source, const QString& target, const TFileDigest& expected,
                        QString* error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        return fail(error, source + QStringLiteral(": ") + in.errorString());
    }
    // Made new (never an existing file, nor one a link points to) under a name no other process
    // uses.
    QTemporaryFile out(target + QStringLiteral(".XXXXXX.copying"));
    if (!out.open()) {
        return fail(error, target + QStringLiteral(": ") + out.errorString());
    }
    QCryptographicHash hash(expected.algorithm);
    constexpr qint64 blockSize = 256 * 1024;
    while (!in.atEnd()) {
        const QByteArray block = in.read(blockSize);
        if (block.isEmpty() || out.write(block) != block.size()) {
            return fail(error, target + QStringLiteral(": ") +
                                   (in.error() != QFileDevice::NoError ? in.errorString()
                                                                       : out.errorString()));
        }
        hash.addData(block);
    }
    out.close();
    if (out.error() != QFileDevice::NoError) {
        return fail(error, target + QStringLiteral(": ") + out.errorString());
    }
    const QByteArray actual = hash.result().toHex();
    if (actual != expected.hex.toLower()) {
        return fail(error, QStringLiteral("%1: su %2 es %3, no %4")
                               .arg(source, expected.algorithmName(), QString::fromLatin1(actual),
                                    QString::fromLatin1(expected.hex.toLower())));
    }
    // Flushed before its permissions are copied: on Windows a read-only file cannot be opened
    // for the flush.
    std::string reason;
    if (!platform::flushFileToDisk(out.fileName().toStdString(), &reason)) {
        return fail(error, QString::fromStdString(reason));
    }
    out.setPermissions(in.permissions());
    if (!platform::renameDurably(out.fileName().toStdString(), target.toStdString(), &reason)) {
        return fail(error, QString::fromStdString(reason));
    }
    out.setAutoRemove(false);
    if (!platform::makeExecutableIfProgram(target.toStdString())) {
        return fail(error, target + QStringLiteral(": cannot make it runnable"));
    }
    return true;
}
