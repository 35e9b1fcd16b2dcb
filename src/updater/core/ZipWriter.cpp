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

// The archive to be written at `path`; nothing, with the reason in `error`, when it cannot be
// opened.
zip_t* openForWriting(const QString& path, zip_error_t* error)
{
#ifdef _WIN32
    // libzip's 8-bit names are not the ANSI code page Qt would encode to; a wide name reaches the
    // system whole, whatever the letters of the user's profile folder.
    const QString nativePath = QDir::toNativeSeparators(path);
    zip_source_t* file = zip_source_win32w_create(
        reinterpret_cast<const wchar_t*>(nativePath.utf16()), 0, -1, error);
#else
    zip_source_t* file = zip_source_file_create(QFile::encodeName(path).constData(), 0, -1, error);
#endif
    if (file == nullptr) {
        return nullptr;
    }
    zip_t* archive = zip_open_from_source(file, ZIP_CREATE | ZIP_TRUNCATE, error);
    if (archive == nullptr) {
        zip_source_free(file);
    }
    return archive;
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
    zip_error_t error;
    zip_error_init(&error);
    zip_t* archive = openForWriting(fPath, &error);
    if (archive == nullptr) {
        fail(fPath, &error);
    }
    zip_error_fini(&error);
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
