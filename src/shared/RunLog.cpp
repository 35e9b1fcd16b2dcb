#include "RunLog.h"

#include "LaunchIdentity.h"
#include "platform/Processes.h"
#include "platform/UserFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QRegularExpression>
#include <QTextStream>
#include <chrono>

namespace {

using namespace std::chrono_literals;

// A replaced splash line (a progress figure) is written at most this often.
constexpr auto replacedLineInterval = 2s;

struct LogState {
    QString program = QStringLiteral("?");
    bool echo = false;
    qint64 maxFileSize = TRunLog::defaultMaxFileSize;
    int keptOldFiles = TRunLog::defaultKeptOldFiles;
    QElapsedTimer runClock;
    QString pendingSplashLine;
    QElapsedTimer sinceReplacedLineWritten;
};

LogState& state()
{
    static LogState log;
    return log;
}

QString oldFile(const QString& path, int number)
{
    return path + u'.' + QString::number(number);
}

// Another run may be writing at the same time: the shift of the old files happens under a lock,
// and the size is looked at again once it is held.
void rotateWhenFull(const QString& path)
{
    if (QFileInfo(path).size() < state().maxFileSize) {
        return;
    }
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(1000) || QFileInfo(path).size() < state().maxFileSize) {
        return;
    }
    QFile::remove(oldFile(path, state().keptOldFiles));
    for (int number = state().keptOldFiles - 1; number >= 1; --number) {
        QFile::rename(oldFile(path, number), oldFile(path, number + 1));
    }
    if (state().keptOldFiles > 0) {
        QFile::rename(path, oldFile(path, 1));
    } else {
        QFile::remove(path);
    }
}

void append(const QString& text)
{
    const QString line =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
        QStringLiteral(" [%1] ").arg(platform::currentProcessId()) + state().program +
        QStringLiteral(": ") + TRunLog::masked(text);
    if (state().echo) {
        QTextStream(stdout) << TRunLog::masked(text) << Qt::endl;
    }
    const QString path = TRunLog::filePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return;
    }
    rotateWhenFull(path);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        // One write per line: lines of runs that write at the same time do not mix.
        file.write((line + u'\n').toUtf8());
    }
}

void writePendingSplashLine()
{
    if (!state().pendingSplashLine.isEmpty()) {
        append(state().pendingSplashLine);
        state().pendingSplashLine.clear();
    }
}

} // namespace

QString TRunLog::filePath()
{
    return QDir::cleanPath(QString::fromStdString(platform::roamingDataPath()) +
                           QStringLiteral("/Imbriq S.A./Voltari/voltari.log"));
}

QStringList TRunLog::allFiles()
{
    QStringList files;
    const QString path = filePath();
    for (int number = 0; number <= state().keptOldFiles; ++number) {
        const QString file = number == 0 ? path : oldFile(path, number);
        if (QFileInfo::exists(file)) {
            files << file;
        }
    }
    return files;
}

void TRunLog::begin(const QString& program, const QString& version, const QStringList& params)
{
    state().program = program;
    state().runClock.start();
    write(QStringLiteral("inicio de %1 %2, parámetros: %3")
              .arg(program, version.isEmpty() ? QStringLiteral("(sin versión)") : version,
                   params.join(u' ')));
}

void TRunLog::write(const QString& text)
{
    writePendingSplashLine();
    append(text);
}

void TRunLog::splashLine(const QString& text, bool newLine)
{
    if (newLine) {
        writePendingSplashLine();
        append(text);
        state().sinceReplacedLineWritten.start();
        return;
    }
    state().pendingSplashLine = text;
    if (!state().sinceReplacedLineWritten.isValid() ||
        std::chrono::milliseconds(state().sinceReplacedLineWritten.elapsed()) >=
            replacedLineInterval) {
        writePendingSplashLine();
        state().sinceReplacedLineWritten.start();
    }
}

void TRunLog::end(int exitCode)
{
    write(QStringLiteral("fin de %1: código de salida %2, %3 ms")
              .arg(state().program)
              .arg(exitCode)
              .arg(state().runClock.isValid() ? state().runClock.elapsed() : 0));
}

void TRunLog::setEcho(bool on)
{
    state().echo = on;
}

void TRunLog::setLimits(qint64 maxFileSize, int keptOldFiles)
{
    state().maxFileSize = maxFileSize;
    state().keptOldFiles = keptOldFiles;
}

QString TRunLog::masked(const QString& text)
{
    // Whatever lies between "user:" and the "@" goes, "/" and ":" included.
    static const QRegularExpression addressPassword(QStringLiteral("(://[^/\\s:@]*):[^\\s@]*@"));
    QString result = text;
    result.replace(launchToken, QStringLiteral("-***"));
    result.replace(addressPassword, QStringLiteral("\\1:***@"));
    return result;
}

TRunPhase::TRunPhase(QString name)
    : fName(std::move(name))
{
    fClock.start();
}

TRunPhase::~TRunPhase()
{
    finish();
}

void TRunPhase::finish()
{
    if (!fFinished) {
        fFinished = true;
        TRunLog::write(QStringLiteral("fase %1: %2 ms").arg(fName).arg(fClock.elapsed()));
    }
}
