#include "FileCopy.h"

#include "platform/ExecutableFiles.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace {

bool fail(QString* error, const QString& reason)
{
    if (error != nullptr) {
        *error = reason;
    }
    return false;
}

} // namespace

bool replaceFile(const QString& temporary, const QString& target, QString* error)
{
    std::error_code code;
    std::filesystem::rename(std::filesystem::path(temporary.toStdU16String()),
                            std::filesystem::path(target.toStdU16String()), code);
    if (code) {
        return fail(error, target + QStringLiteral(": ") + QString::fromStdString(code.message()));
    }
    return true;
}

bool copyFileReplacing(const QString& source, const QString& target, QString* error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        return fail(error, source + QStringLiteral(": ") + in.errorString());
    }
    const QString temporary = target + QStringLiteral(".copying");
    QFile out(temporary);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return fail(error, target + QStringLiteral(": ") + out.errorString());
    }
    constexpr qint64 blockSize = 256 * 1024;
    while (!in.atEnd()) {
        const QByteArray block = in.read(blockSize);
        if (block.isEmpty() || out.write(block) != block.size()) {
            const QString reason =
                in.error() != QFileDevice::NoError ? in.errorString() : out.errorString();
            out.remove();
            return fail(error, target + QStringLiteral(": ") + reason);
        }
    }
    out.close();
    if (out.error() != QFileDevice::NoError) {
        out.remove();
        return fail(error, target + QStringLiteral(": ") + out.errorString());
    }
    out.setPermissions(in.permissions());
    if (!replaceFile(temporary, target, error)) {
        QFile::remove(temporary);
        return false;
    }
    if (!platform::makeExecutableIfProgram(target.toStdString())) {
        return fail(error, target + QStringLiteral(": cannot make it runnable"));
    }
    return true;
}
