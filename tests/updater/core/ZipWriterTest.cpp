#include "core/ZipWriter.h"

#include "TestSandbox.h"
#include "ZipEntries.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <map>
#include <zip.h>

namespace {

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

    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("soporte.zip")});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::map<QString, QByteArray> expected = {
        {QStringLiteral("registro/Voltari.log"), "una corrida"},
        {QStringLiteral("sistema.txt"), "Windows"}};
    EXPECT_EQ(zipEntries(file.readAll()), expected);
}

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
