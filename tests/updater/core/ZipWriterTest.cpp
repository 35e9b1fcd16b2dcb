/*
 * Checks that TZipWriter puts the added entries into a zip at the given path, and how it reports a
 * path it cannot write. Both tests add entries and then call close, which is where a failure
 * surfaces as an exception. The first test reads the finished file through Qt and hands the bytes
 * to entriesOf, so the unusual folder name exercises the writer's path handling and not that of
 * the reading side.
 */
#include "core/ZipWriter.h"

#include "TestSandbox.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <map>
#include <zip.h>

namespace {

// The entries of the zip held in `bytes`: read from memory, so that no file name passes through
// libzip on the way back.
std::map<QString, QByteArray> entriesOf(const QByteArray& bytes)
{
    std::map<QString, QByteArray> entries;
    zip_error_t error;
    zip_error_init(&error);
    // With 0 as its third argument the source borrows the bytes instead of owning them, so they
    // have to outlive the archive.
    zip_source_t* source = zip_source_buffer_create(
        bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    zip_t* archive = source != nullptr ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (archive == nullptr) {
        if (source != nullptr) {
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
    // Closes the archive without writing anything back and releases the source that was opened
    // with it.
    zip_discard(archive);
    return entries;
}

// A profile folder whose name no ANSI code page holds whole.
TEST(ZipWriter, WritesIntoAFolderNamedOutsideTheAnsiCodePage)
{
    const QString folder = QString::fromStdString(makeTestFolder("zip").string()) +
                           QStringLiteral("/Martín Дмитрий 张伟");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/soporte.zip");

    TZipWriter zip(path);
    zip.add(QStringLiteral("registro/Voltari.log"), "una corrida");
    zip.add(QStringLiteral("sistema.txt"), "Windows");
    ASSERT_NO_THROW(zip.close());

    // The zip must be the sole file in the folder: a leftover temporary file or a name garbled by
    // a code page conversion would fail here.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("soporte.zip")});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::map<QString, QByteArray> expected = {
        {QStringLiteral("registro/Voltari.log"), "una corrida"},
        {QStringLiteral("sistema.txt"), "Windows"}};
    EXPECT_EQ(entriesOf(file.readAll()), expected);
}

// The folder "no existe" is not created, so the write has nowhere to go. The constructor and add
// stand outside the try block because the failure is expected from close. Only the start of the
// message is compared, since the reason after the colon depends on the system.
TEST(ZipWriter, AFolderThatIsMissingFailsWithItsName)
{
    const QString path = QString::fromStdString(makeTestFolder("zip-missing").string()) +
                         QStringLiteral("/no existe/soporte.zip");
    TZipWriter zip(path);
    zip.add(QStringLiteral("a.txt"), "a");
    try {
        zip.close();
        FAIL() << "a zip was written into a missing folder";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what())
                        .startsWith(QStringLiteral("No se pudo escribir el archivo \"%1\": ")
                                        .arg(QDir::toNativeSeparators(path))))
            << error.what();
    }
}

} // namespace
