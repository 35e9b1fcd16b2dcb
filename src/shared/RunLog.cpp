#include "RunLog.h"

#include "LaunchIdentity.h"
#include "platform/DurableFiles.h"
#include "platform/FileAccess.h"
#include "platform/Processes.h"
#include "platform/UserFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QRegularExpression>
#include <QTextStream>
#include <QUrl>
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
    // Windows refuses to move a file another program holds open (a viewer, a tail tool); this
    // run then keeps appending to the full file instead of trying at every line.
    bool rotationRefused = false;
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

// A rename only: where it fails, QFile::rename copies the file and removes it, which would lose
// the lines another run appends meanwhile.
bool moveLog(const QString& from, const QString& to)
{
    return platform::renameReplacing(from.toStdString(), to.toStdString());
}

// Another run may be writing at the same time: the shift of the old files happens under a lock,
// and the size is looked at again once it is held. The full file is moved aside before the old
// ones shift, so a file that cannot be moved leaves them all where they are.
void rotateWhenFull(const QString& path)
{
    if (state().rotationRefused || QFileInfo(path).size() < state().maxFileSize) {
        return;
    }
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(1000) || QFileInfo(path).size() < state().maxFileSize) {
        return;
    }
    const QString aside = path + QStringLiteral(".rotating");
    QFile::remove(aside);
    if (!moveLog(path, aside)) {
        state().rotationRefused = true;
        return;
    }
    QFile::remove(oldFile(path, state().keptOldFiles));
    for (int number = state().keptOldFiles - 1; number >= 1; --number) {
        moveLog(oldFile(path, number), oldFile(path, number + 1));
    }
    if (state().keptOldFiles > 0) {
        moveLog(aside, oldFile(path, 1));
    } else {
        QFile::remove(aside);
    }
}

// The log is the user's own, also where a shared installation set a file mask that gives its
// group write access: the folders it makes and its file are for the owner alone.
constexpr QFile::Permissions ownerFile = QFile::ReadOwner | QFile::WriteOwner;

bool makeOwnFolder(const QString& path)
{
    const QFileInfo folder(path);
    if (folder.isDir()) {
        return true;
    }
    const QString parent = folder.absolutePath();
    return (parent == folder.absoluteFilePath() || makeOwnFolder(parent)) &&
           (QDir().mkdir(path, ownerFile | QFile::ExeOwner) || QFileInfo(path).isDir());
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
    if (!makeOwnFolder(QFileInfo(path).absolutePath())) {
        return;
    }
    rotateWhenFull(path);
    // One write per line: lines of runs that write at the same time do not mix.
    platform::appendToFile(path.toStdString(), (line + u'\n').toUtf8().toStdString());
}

// An address's password ("scheme://user:password@host") is hidden as an address is read: the
// user ends at the first ":", the password at the last "@" that a host follows. The password
// may hold blanks, ":", "/" and "@", so the "@" is looked for up to the end of the line or the
// next address, whichever comes first.
QString maskedAddressPasswords(const QString& text)
{
    static const QRegularExpression scheme(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://"));
    static const QRegularExpression userEnd(QStringLiteral("[:/?#@\\s]"));
    static const QRegularExpression hostEnd(QStringLiteral("[/?#\\s]"));
    static const QRegularExpression lineBreak(QStringLiteral("[\\r\\n]"));
    QList<QRegularExpressionMatch> addresses;
    for (auto matches = scheme.globalMatch(text); matches.hasNext();) {
        addresses.append(matches.next());
    }
    QString result;
    qsizetype copied = 0;
    for (qsizetype index = 0; index < addresses.size(); ++index) {
        const QRegularExpressionMatch& address = addresses[index];
        const qsizetype user = address.capturedEnd();
        const qsizetype colon = text.indexOf(userEnd, user);
        if (user < copied || colon < 0 || text[colon] != u':') {
            continue;
        }
        qsizetype end =
            index + 1 < addresses.size() ? addresses[index + 1].capturedStart() : text.size();
        if (const qsizetype lineEnd = text.indexOf(lineBreak, colon);
            lineEnd >= 0 && lineEnd < end) {
            end = lineEnd;
        }
        for (qsizetype at = text.lastIndexOf(u'@', end - 1); at > colon;
             at = text.lastIndexOf(u'@', at - 1)) {
            qsizetype host = text.indexOf(hostEnd, at + 1);
            if (host < 0 || host > end) {
                host = end;
            }
            const QUrl hostOnly(address.captured() + text.mid(at + 1, host - at - 1),
                                QUrl::StrictMode);
            if (hostOnly.isValid() && !hostOnly.host().isEmpty()) {
                result += text.mid(copied, colon + 1 - copied) + QStringLiteral("***");
                copied = at;
                break;
            }
        }
    }
    return result + text.mid(copied);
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
    QString result = text;
    result.replace(launchToken, QStringLiteral("-***"));
    return maskedAddressPasswords(result);
}

QString TRunLog::quoted(const QByteArray& serverText)
{
    const QString shown = QString::fromUtf8(serverText.left(maxQuotedSize));
    QString result;
    result.reserve(shown.size() + 2);
    result += u'"';
    for (const QChar character : shown) {
        const char16_t code = character.unicode();
        if (code == u'\\' || code == u'"') {
            result += u'\\';
            result += character;
        } else if (code == u'\n') {
            result += QStringLiteral("\\n");
        } else if (code == u'\r') {
            result += QStringLiteral("\\r");
        } else if (code == u'\t') {
            result += QStringLiteral("\\t");
        } else if (character.category() == QChar::Other_Control ||
                   character.category() == QChar::Separator_Line ||
                   character.category() == QChar::Separator_Paragraph ||
                   character.category() == QChar::Other_Format) {
            result += QStringLiteral("\\u%1").arg(static_cast<int>(code), 4, 16, QChar(u'0'));
        } else {
            result += character;
        }
    }
    result += u'"';
    if (serverText.size() > maxQuotedSize) {
        result += QStringLiteral(" (cortado, %1 bytes en total)").arg(serverText.size());
    }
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
