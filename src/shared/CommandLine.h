#pragma once

#include <QString>
#include <QStringList>

// A program's command line: the raw line as the system gives it, and its parameters (the
// arguments after the program itself, quotes removed).
class TCommandLine final {
public:
    TCommandLine(QString rawLine, QStringList parameters);

    // The command line of this process.
    static TCommandLine current();

    // Whether `token` occurs anywhere in the raw line, program path included (case-sensitive).
    bool hasToken(const QString& token) const;

    // The text after `name` + "=" of the first parameter containing it, cut at the length of
    // that key wherever the key stands; `value` stays unchanged when no parameter has it.
    bool paramValue(const QString& name, QString& value) const;

    // The parameters joined by single blanks; quotes are not put back.
    QString joinedParams() const;

    const QStringList& params() const { return fParams; }

private:
    QString fRawLine;
    QStringList fParams;
};

bool hasCommandLineToken(const QString& token);
bool getParamValue(const QString& name, QString& value);
QString buildParam(const QString& name, const QString& value);
QString joinAllParams();

// The texts joined by blanks, each left out when it already occurs in what was joined before it
// (an empty text never occurs, so it adds a blank).
QString joinUniqueParams(const QStringList& texts);
