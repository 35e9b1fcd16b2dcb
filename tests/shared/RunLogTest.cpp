#include "shared/RunLog.h"

#include "Programs.h"
#include "RunningProgram.h"
#include "TestFiles.h"
#include "ViewedFile.h"
#include "shared/LaunchIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using namespace std::chrono_literals;

QStringList logLines(const QString& path = TRunLog::filePath())
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// The text of each line, without its time, process and program.
QStringList texts(const QStringList& lines)
{
    QStringList result;
    for (const QString& line : lines) {
        result << line.section(QStringLiteral(": "), 1);
    }
    return result;
}

class RunLog : public testing::Test {
protected:
    void SetUp() override
    {
        QDir(QFileInfo(TRunLog::filePath()).absolutePath()).removeRecursively();
    }
    void TearDown() override
    {
        TRunLog::setLimits(TRunLog::defaultMaxFileSize, TRunLog::defaultKeptOldFiles);
    }
};

TEST(RunLogMasking, HidesTheLaunchTokenAndPasswordsOfAddresses)
{
    const struct {
        QString text;
        QString shown;
    } rows[] = {
        {QStringLiteral("/SCHEMA=ERP ") + launchToken, QStringLiteral("/SCHEMA=ERP -***")},
        {QStringLiteral("proxy http://ana:s3cr3t@127.0.0.1:3128 en uso"),
         QStringLiteral("proxy http://ana:***@127.0.0.1:3128 en uso")},
        {QStringLiteral("socks5://ana:a/b:c@127.0.0.1:1080"),
         QStringLiteral("socks5://ana:***@127.0.0.1:1080")},
        {QStringLiteral("http://127.0.0.1:8180/platform-api/rest/"),
         QStringLiteral("http://127.0.0.1:8180/platform-api/rest/")},
        {QStringLiteral("http://ana@127.0.0.1:3128"), QStringLiteral("http://ana@127.0.0.1:3128")},
        {QStringLiteral("http://user:p@ss@127.0.0.1:8080/x"),
         QStringLiteral("http://user:***@127.0.0.1:8080/x")},
        {QStringLiteral("proxy http://ana:pa ss word@127.0.0.1:3128 en uso"),
         QStringLiteral("proxy http://ana:***@127.0.0.1:3128 en uso")},
        {QStringLiteral("socks5://ana:a:b @c@127.0.0.1:1080"),
         QStringLiteral("socks5://ana:***@127.0.0.1:1080")},
        {QStringLiteral("HTTPS://ana%40corp:s%3Acr%20et@127.0.0.1/"),
         QStringLiteral("HTTPS://ana%40corp:***@127.0.0.1/")},
        {QStringLiteral("de http://a:b c@127.0.0.1:1 a https://d:e@f@127.0.0.2:2/x y"),
         QStringLiteral("de http://a:***@127.0.0.1:1 a https://d:***@127.0.0.2:2/x y")},
        {QStringLiteral("http://ana:s3cr3t@127.0.0.1:3128\nsiguiente http://127.0.0.1:9/"),
         QStringLiteral("http://ana:***@127.0.0.1:3128\nsiguiente http://127.0.0.1:9/")},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(TRunLog::masked(row.text), row.shown) << row.text.toStdString();
    }
}

TEST_F(RunLog, ARunWritesItsStartLinesAndEndWithTimeProcessAndProgram)
{
    TRunLog::begin(QStringLiteral("Voltari.bootstrap"), QStringLiteral("1.2.3"),
                   {QStringLiteral("/SCHEMA=ERP"), launchToken});
    TRunLog::splashLine(QStringLiteral("Bajando Artefactos..."), true);
    for (int percent = 1; percent <= 100; ++percent) {
        TRunLog::splashLine(QStringLiteral("[a.dll] %1%").arg(percent), false);
    }
    TRunLog::splashLine(QStringLiteral("expandiendo versión"), true);
    {
        const TRunPhase phase(QStringLiteral("descargas"));
    }
    TRunLog::end(0);

    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 6) << lines.join(u'\n').toStdString();
    const QRegularExpression shape(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\[\\d+\\] "
                       "Voltari\\.bootstrap: .+$"));
    for (const QString& line : lines) {
        EXPECT_TRUE(shape.match(line).hasMatch()) << line.toStdString();
    }
    const QStringList written = texts(lines);
    EXPECT_EQ(written[0], QStringLiteral("inicio de Voltari.bootstrap 1.2.3, parámetros: "
                                         "/SCHEMA=ERP -***"));
    // A line that progress kept replacing is written once, in its last form.
    EXPECT_EQ(written.mid(1, 3),
              (QStringList{QStringLiteral("Bajando Artefactos..."), QStringLiteral("[a.dll] 100%"),
                           QStringLiteral("expandiendo versión")}));
    EXPECT_TRUE(written[4].startsWith(QStringLiteral("fase descargas: ")))
        << written[4].toStdString();
    EXPECT_TRUE(
        written[5].startsWith(QStringLiteral("fin de Voltari.bootstrap: código de salida 0, ")))
        << written[5].toStdString();
}

#ifndef _WIN32
// A shared installation's mask gives the group write access to what the programs make; the log
// in the user's own folder stays the user's alone.
TEST_F(RunLog, TheLogIsTheUsersAloneUnderTheSharingMask)
{
    const mode_t previous = ::umask(002);
    TRunLog::write(QStringLiteral("línea"));
    ::umask(previous);
    const QFileInfo folder(QFileInfo(TRunLog::filePath()).absolutePath());
    EXPECT_EQ(folder.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(QFileInfo(TRunLog::filePath()).permissions() &
                  ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner);
}
#endif

TEST_F(RunLog, AFullFileMovesToTheOldOnesAndTheOldestGoes)
{
    TRunLog::setLimits(400, 2);
    for (int line = 0; line < 60; ++line) {
        TRunLog::write(QStringLiteral("línea %1").arg(line));
    }
    const QStringList files = TRunLog::allFiles();
    ASSERT_EQ(files, (QStringList{TRunLog::filePath(), TRunLog::filePath() + QStringLiteral(".1"),
                                  TRunLog::filePath() + QStringLiteral(".2")}));
    EXPECT_FALSE(QFileInfo::exists(TRunLog::filePath() + QStringLiteral(".3")));
    EXPECT_TRUE(texts(logLines()).endsWith(QStringLiteral("línea 59")));
    // The three files hold the newest lines, in order, without a gap.
    QStringList kept;
    for (auto file = files.crbegin(); file != files.crend(); ++file) {
        EXPECT_LT(QFileInfo(*file).size(), 400 + 120);
        kept += texts(logLines(*file));
    }
    const int first = kept.first().section(u' ', 1).toInt();
    EXPECT_GT(first, 0);
    for (int i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i], QStringLiteral("línea %1").arg(first + i));
    }
}

// A full log that a viewer holds open cannot be moved on Windows: the old files stay as they
// are and the lines go on into the full one; elsewhere it moves as usual. Nothing is lost either
// way.
TEST_F(RunLog, AFullLogHeldOpenByAViewerLosesNoOldFile)
{
    const QString log = TRunLog::filePath();
    QDir().mkpath(QFileInfo(log).absolutePath());
    const QByteArray full = QByteArray(300, 'x') + '\n';
    writeTestFile(log, "actual " + full);
    writeTestFile(log + QStringLiteral(".1"), "uno\n");
    writeTestFile(log + QStringLiteral(".2"), "dos\n");
    TRunLog::setLimits(300, 3);
    {
        const ViewedFile viewer(log);
        for (int line = 0; line < 5; ++line) {
            TRunLog::write(QStringLiteral("línea %1").arg(line));
        }
    }
    QStringList all;
    for (const QString& file : TRunLog::allFiles()) {
        all += logLines(file);
    }
    for (const QString& kept : {QStringLiteral("uno"), QStringLiteral("dos"),
                                QStringLiteral("actual ") + QString(300, u'x')}) {
        EXPECT_TRUE(all.contains(kept)) << kept.left(20).toStdString();
    }
    EXPECT_EQ(texts(all.filter(QStringLiteral("línea "))),
              (QStringList{QStringLiteral("línea 0"), QStringLiteral("línea 1"),
                           QStringLiteral("línea 2"), QStringLiteral("línea 3"),
                           QStringLiteral("línea 4")}));
}

TEST_F(RunLog, ProgramsWritingAtOnceNeitherMixNorLoseLines)
{
    // The launcher and the updater it starts write at the same time; so do two users' updaters
    // on a shared profile. Rotation happens meanwhile too.
    {
        RunningProgram one(probeProgram().toStdString(), {"log", "400", "20000"});
        RunningProgram two(probeProgram().toStdString(), {"log", "400", "20000"});
        ASSERT_EQ(one.waitForExit(60s), 0);
        ASSERT_EQ(two.waitForExit(60s), 0);
    }
    TRunLog::setLimits(20000, 50);
    QStringList lines;
    for (const QString& file : TRunLog::allFiles()) {
        lines += logLines(file);
    }
    ASSERT_EQ(lines.size(), 800);
    const QRegularExpression shape(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\[\\d+\\] [^:]+: "
                       "línea \\d+ de 400$"));
    for (const QString& line : lines) {
        EXPECT_TRUE(shape.match(line).hasMatch()) << line.toStdString();
    }
}

} // namespace
