#include "TNSApi.h"

#include "TextFiles.h"
#include "records/TrimmedText.h"

#include <QFileInfo>
#include <optional>

namespace {

const QString lineBreak = QStringLiteral("\r\n");

QStringView trimmedView(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20) {
        ++begin;
    }
    while (end > begin && text[end - 1].unicode() <= 0x20) {
        --end;
    }
    return text.sliced(begin, end - begin);
}

bool isBlank(QStringView line)
{
    return trimmedView(line).isEmpty();
}

// The lines of one file and a cursor into them: a line index from 0 and a column from 1.
class EntryReader {
public:
    EntryReader(const QString& fileName, const QList<QStringView>& lines)
        : fFileName(fileName)
        , fLines(lines)
    {}

    // The text of the next entry (name part and block), or nothing when the lines run out.
    std::optional<QString> readNextEntry()
    {
        while (fLine < fLines.size()) {
            const QStringView line = fLines[fLine];
            if (line.startsWith(u'#') || isBlank(line)) {
                ++fLine;
                continue;
            }
            fColumn = 1;
            QString entry = readEntryName();
            ++fColumn;
            entry += readBlock();
            // Whatever follows the closing parenthesis on its line is ignored.
            ++fLine;
            return entry;
        }
        return std::nullopt;
    }

private:
    // Moves the cursor onto the next character of the set, from the cursor on, line by line.
    QChar findNextChar(QStringView set)
    {
        const qsizetype startLine = fLine;
        qsizetype from = fColumn - 1;
        for (qsizetype line = fLine;; ++line, from = 0) {
            if (line >= fLines.size()) {
                throw ETNSFileError(
                    (QFileInfo(fFileName).fileName() +
                     QStringLiteral(": la entrada de la línea %1 no se cierra antes del fin "
                                    "del archivo")
                         .arg(startLine + 1))
                        .toStdString());
            }
            const QStringView text = fLines[line];
            for (qsizetype i = from; i < text.size(); ++i) {
                if (set.contains(text[i])) {
                    fLine = line;
                    fColumn = i + 1;
                    return text[i];
                }
            }
        }
    }

    // The file's text from a position through the cursor, line breaks as CR LF.
    QString textFrom(qsizetype line, qsizetype column) const
    {
        const auto from = [](QStringView text, qsizetype column) {
            return column - 1 < text.size() ? text.sliced(column - 1) : QStringView();
        };
        if (line == fLine) {
            return from(fLines[line], column).first(fColumn - column + 1).toString();
        }
        QString text = from(fLines[line], column).toString() + lineBreak;
        for (qsizetype middle = line + 1; middle < fLine; ++middle) {
            text += fLines[middle];
            text += lineBreak;
        }
        text += fLines[fLine].first(fColumn);
        return text;
    }

    // From the cursor through the next "="; the cursor stays on the "=".
    QString readEntryName()
    {
        const qsizetype line = fLine;
        const qsizetype column = fColumn;
        findNextChar(u"=");
        return textFrom(line, column);
    }

    // From the cursor through the parenthesis that closes the first one found; parentheses
    // count wherever they stand, comment lines included.
    QString readBlock()
    {
        const qsizetype line = fLine;
        const qsizetype column = fColumn;
        findNextChar(u"(");
        int depth = 1;
        while (depth > 0) {
            ++fColumn;
            depth += findNextChar(u"()") == u'(' ? 1 : -1;
        }
        return textFrom(line, column);
    }

    const QString& fFileName;
    const QList<QStringView>& fLines;
    qsizetype fLine = 0;
    qsizetype fColumn = 1;
};

// The text before the first separator (the whole text without one), trimmed.
QStringView getField(QStringView text, QStringView separator)
{
    const qsizetype end = text.indexOf(separator, 0, Qt::CaseInsensitive);
    return trimmedView(end < 0 ? text : text.first(end));
}

// Drops the text up to and including the first character of the keyword's first occurrence.
bool skipPast(QStringView& text, QStringView keyword)
{
    const qsizetype at = text.indexOf(keyword, 0, Qt::CaseInsensitive);
    if (at < 0) {
        return false;
    }
    text = trimmedView(text.sliced(at + 1));
    return true;
}

// Each keyword is looked for after the previous one, so they must appear in this order.
std::optional<TTNSAddress> parseEntry(QStringView text)
{
    TTNSAddress address;
    address.name = getField(text, u"=").toString();
    // The protocol's value is not kept: only its place in the order counts.
    if (!skipPast(text, u"PROTOCOL") || !skipPast(text, u"=")) {
        return std::nullopt;
    }
    if (!skipPast(text, u"HOST") || !skipPast(text, u"=")) {
        return std::nullopt;
    }
    address.host = getField(text, u")").toString();
    if (!skipPast(text, u"PORT") || !skipPast(text, u"=")) {
        return std::nullopt;
    }
    address.port = getField(text, u")").toString();
    address.serviceKey = text.contains(u"SID", Qt::CaseInsensitive)
                             ? QStringLiteral("SID")
                             : QStringLiteral("SERVICE_NAME");
    if (!skipPast(text, address.serviceKey) || !skipPast(text, u"=")) {
        return std::nullopt;
    }
    address.service = getField(text, u")").toString();
    return address;
}

} // namespace

QList<TTNSAddress> TTNSApi::decodeAddresses(const QString& ATnsFileName)
{
    QList<TTNSAddress> addresses;
    if (!QFileInfo(ATnsFileName).isFile()) {
        return addresses;
    }
    const QString text = trimmedText(readTextFile(ATnsFileName));
    const QList<QStringView> lines = splitLines(text);
    EntryReader reader(ATnsFileName, lines);
    while (const std::optional<QString> entry = reader.readNextEntry()) {
        if (std::optional<TTNSAddress> address = parseEntry(*entry)) {
            addresses.append(std::move(*address));
        }
    }
    return addresses;
}

QList<TTNSEntry> TTNSApi::DecodeTNSFile(const QString& ATnsFileName,
                                        [[maybe_unused]] const QString& ASchema)
{
    QList<TTNSEntry> entries;
    for (const TTNSAddress& address : decodeAddresses(ATnsFileName)) {
        entries.append(TTNSEntry(address.name, address.name, address.host));
    }
    return entries;
}
