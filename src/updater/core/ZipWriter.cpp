#include "ZipWriter.h"

#include <QDir>
#include <QFile>
#include <stdexcept>
#include <zip.h>

namespace {

[[noreturn]] void fail(const QString& path, zip_error_t* error)
{
    const QString reason = QString::fromUtf8(zip_error_strerror(error));
    zip_error_fini(error);
    throw std::runtime_error(QStringLiteral("No se pudo escribir el archivo \"%1\": %2")
                                 .arg(QDir::toNativeSeparators(path), reason)
                                 .toStdString());
}

// The archive's last error ends the attempt; nothing of it is left on the disk.
[[noreturn]] void discardAndFail(const QString& path, zip_t* archive)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_error_set(&error, zip_error_code_zip(zip_get_error(archive)),
                  zip_error_code_system(zip_get_error(archive)));
    zip_discard(archive);
    fail(path, &error);
}

} // namespace

TZipWriter::TZipWriter(QString path)
    : fPath(std::move(path))
{}

TZipWriter::~TZipWriter() = default;

void TZipWriter::add(const QString& name, QByteArray content)
{
    fEntries.emplace_back(name, std::move(content));
}

void TZipWriter::close()
{
    int code = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(fPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        fail(fPath, &error);
    }
    // The sources point into fEntries, which stay as they are until the archive is closed.
    for (const auto& [name, content] : fEntries) {
        zip_source_t* source = zip_source_buffer(archive, content.constData(),
                                                 static_cast<zip_uint64_t>(content.size()), 0);
        if (source == nullptr ||
            zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            if (source != nullptr) {
                zip_source_free(source);
            }
            discardAndFail(fPath, archive);
        }
    }
    if (zip_close(archive) != 0) {
        discardAndFail(fPath, archive);
    }
}
