/*
 * Answers questions about a command line and builds parameter texts. Token searches use the raw
 * line, while value lookups and joining use the split parameters. The free functions read this
 * process's command line anew on each call.
 */
#include "CommandLine.h"

#include "SubstringIndex.h"
#include "platform/Processes.h"

TCommandLine::TCommandLine(QString rawLine, QStringList parameters)
    : fRawLine(std::move(rawLine))
    , fParams(std::move(parameters))
{}

TCommandLine TCommandLine::current()
{
    QStringList parameters;
    const std::vector<std::string> arguments = platform::commandLineArguments();
    // Starts at 1 because the first argument is the program itself.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        parameters.append(QString::fromStdString(arguments[i]));
    }
    return {QString::fromStdString(platform::rawCommandLine()), parameters};
}

bool TCommandLine::hasToken(const QString& token) const
{
    return fRawLine.contains(token, Qt::CaseSensitive);
}

bool TCommandLine::paramValue(const QString& name, QString& value) const
{
    const QString key = name + u'=';
    for (const QString& param : fParams) {
        if (param.contains(key, Qt::CaseSensitive)) {
            // For the name "user", the key "user=" has 5 characters, so "user=anna" gives "anna".
            // The first match wins.
            value = param.mid(key.size());
            return true;
        }
    }
    return false;
}

QString TCommandLine::joinedParams() const
{
    return fParams.join(u' ');
}

bool hasCommandLineToken(const QString& token)
{
    return TCommandLine::current().hasToken(token);
}

bool getParamValue(const QString& name, QString& value)
{
    return TCommandLine::current().paramValue(name, value);
}

QString buildParam(const QString& name, const QString& value)
{
    return name + u'=' + value;
}

QString joinAllParams()
{
    return TCommandLine::current().joinedParams();
}

QString joinUniqueParams(const QStringList& texts)
{
    // Searching the whole result again for every text would grow with the count of texts times
    // their length; the index keeps it to their length.
    QString result;
    TSubstringIndex joined;
    for (const QString& text : texts) {
        // The text is sought without its blank and anywhere in the result, so "b=1" after "b=12"
        // is left out. The index must receive the same pieces as the result.
        if (text.isEmpty() || !joined.contains(text)) {
            const QString piece = u' ' + text;
            result += piece;
            joined.append(piece);
        }
    }
    // Every piece brought a leading blank; the first one is cut off.
    return result.isEmpty() ? result : result.mid(1);
}
