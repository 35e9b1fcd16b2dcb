#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

// The run log: every run of the launcher and of the updater appends what it did to one file in
// the user's data folder, so that a failure can still be understood once its box is closed.
// Lines carry the time, the process and the program: "2026-12-14 08:02:11.532 [4711]
// Voltari.bootstrap: text". Secrets never reach the file: every line goes through masked().
// The file is kept under maxFileSize; the one before is kept as voltari.log.1 and so on, up to
// keptOldFiles of them. Writing never fails a run: a log that cannot be written is skipped.
class TRunLog final {
public:
    static constexpr qint64 defaultMaxFileSize = 1024 * 1024;
    static constexpr int defaultKeptOldFiles = 4;

    TRunLog() = delete;

    // <roaming data>/Imbriq S.A./Voltari/voltari.log
    static QString filePath();
    // Every file of the log, the current one first.
    static QStringList allFiles();

    // Starts this run's part: the program, its version and its parameters.
    static void begin(const QString& program, const QString& version, const QStringList& params);
    static void write(const QString& text);
    // A line of the splash. A line that replaces the one before (progress) is written in its
    // last form when the next line comes, and meanwhile at most every few seconds.
    static void splashLine(const QString& text, bool newLine);
    // Ends this run's part with its exit code and how long it took.
    static void end(int exitCode);

    // Unattended runs also print every line on standard output.
    static void setEcho(bool on);
    // Tests rotate small files.
    static void setLimits(qint64 maxFileSize, int keptOldFiles);

    // The text with the launch token and the passwords of addresses ("user:password@") hidden.
    static QString masked(const QString& text);

    // Text from a server, as it may go into a line of the log or a box: in double quotes, with
    // line breaks and other control characters written as escapes (a server cannot make a line
    // of its own), cut after maxQuotedSize bytes with a note of its full size.
    static constexpr qsizetype maxQuotedSize = 2048;
    static QString quoted(const QByteArray& serverText);
};

// Writes how long a phase of the run took, "fase <name>: <ms> ms", when it is finished or, at
// the latest, when it goes out of scope (a return or an error ends the phase too).
class TRunPhase final {
public:
    explicit TRunPhase(QString name);
    ~TRunPhase();
    TRunPhase(const TRunPhase&) = delete;
    TRunPhase& operator=(const TRunPhase&) = delete;

    void finish();

private:
    QString fName;
    QElapsedTimer fClock;
    bool fFinished = false;
};
