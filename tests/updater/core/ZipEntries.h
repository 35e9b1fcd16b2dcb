/*
 * Turns a zip image into a map from entry name to uncompressed content, so that a test can compare
 * a whole archive with one equality check.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <zip.h>

// The entries of the zip held in `bytes`: read from memory, so that no file name passes through
// libzip on the way back.
inline std::map<QString, QByteArray> zipEntries(const QByteArray& bytes)
{
    std::map<QString, QByteArray> entries;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip reads straight from `bytes`, which must stay
    // alive and unchanged until the archive is discarded.
    zip_source_t* source = zip_source_buffer_create(
        bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    zip_t* archive = source != nullptr ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (archive == nullptr) {
        if (source != nullptr) {
            // A failed open does not take over the source, so it is freed here. After a successful
            // open, zip_discard releases both.
            zip_source_free(source);
        }
        return entries;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0) {
            continue;
        }
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (file == nullptr) {
            continue;
        }
        QByteArray content(static_cast<qsizetype>(stat.size), '\0');
        zip_fread(file, content.data(), stat.size);
        zip_fclose(file);
        entries[QString::fromUtf8(stat.name)] = content;
    }
    zip_discard(archive);
    return entries;
}
