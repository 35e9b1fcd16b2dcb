#include "TNSGenerico.h"

#include "MemTable.h"
#include "TextFiles.h"
#include "records/TrimmedText.h"

#include <QFileInfo>
#include <QMetaProperty>
#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace {

const QString lineBreak = QStringLiteral("\r\n");

// Every piece of an entry goes through here, so each ends with its own line break and the pieces
// can be joined without adding any.
QString line(const QString& text)
{
    return text + lineBreak;
}

} // namespace

TTNSGenerico::TTNSGenerico(QObject* AOwner)
    : QObject(AOwner)
{}

QString TTNSGenerico::ADDRESS() const
{
    return line(QStringLiteral("     (PROTOCOL = ") + fPROTOCOL + QStringLiteral(")")) +
           line(QStringLiteral("     (HOST = ") + fHOST + QStringLiteral(")")) +
           line(QStringLiteral("     (PORT = ") + fPORT + QStringLiteral(")"));
}

QString TTNSGenerico::ADDRESS_LIST() const
{
    return line(QStringLiteral("    (ADDRESS = ")) + ADDRESS() + line(QStringLiteral("    )"));
}

// With both names empty the last branch still writes a SERVICE_NAME line, so the block keeps its
// two lines.
QString TTNSGenerico::CONNECT_DATA() const
{
    // Both set: the service name wins and the SID is not written.
    const QString service =
        !fSERVICE_NAME.isEmpty() && !fSID.isEmpty()
            ? QStringLiteral("     (SERVICE_NAME = ") + fSERVICE_NAME + QStringLiteral(")")
        : !fSID.isEmpty()
            ? QStringLiteral("     (SID = ") + fSID + QStringLiteral(")")
            : QStringLiteral("     (SERVICE_NAME = ") + fSERVICE_NAME + QStringLiteral(")");
    return line(QStringLiteral("     (SERVER = ") + fSERVER + QStringLiteral(")")) + line(service);
}

QString TTNSGenerico::DESCRIPTION() const
{
    return line(QStringLiteral("   (ADDRESS_LIST = ")) + ADDRESS_LIST() +
           line(QStringLiteral("   )")) + line(QStringLiteral("   (CONNECT_DATA = ")) +
           CONNECT_DATA() + line(QStringLiteral("   ) "));
}

QString TTNSGenerico::getFullDESCRIPTION() const
{
    return line(fNAMETNS + QStringLiteral(" = ")) + line(QStringLiteral(" (DESCRIPTION = ")) +
           DESCRIPTION() + line(QStringLiteral(" ) "));
}

TListaTNSGenerico::TListaTNSGenerico(QObject* AOwner)
    : QObject(AOwner)
{}

// The entries are also Qt children of the list. Deleting them here takes each one out of the
// children, so QObject's destructor finds none left to free.
TListaTNSGenerico::~TListaTNSGenerico()
{
    ClearList();
}

// The member is emptied before the first delete, so ListaTNS() never shows a pointer to an entry
// already freed. Entry pointers taken from it earlier become invalid.
void TListaTNSGenerico::ClearList()
{
    // First to last: Qt looks a deleted child up from the front of its parent's children, so
    // this order keeps clearing linear. Nothing else depends on the order.
    const QList<TTNSGenerico*> entries = std::exchange(fListaTNS, {});
    for (TTNSGenerico* entry : entries) {
        delete entry;
    }
}

namespace {

using Setter = void (TTNSGenerico::*)(const QString&);

enum class Action { None, NewEntry, SetValue, AppendEntry };

// A default QChar is the null character, which fits() takes as "do not test".
constexpr QChar anyChar;
constexpr QChar openParen = u'(';
constexpr QChar closeParen = u')';
constexpr QChar equals = u'=';

// A line rule: in `state`, a line that starts with `first` (any line when null), whose first
// `last` is its last character (not tested when null), whose key is `keyword` (case-sensitive;
// any key when empty) and, where `withoutOpenParen` says so, no "(", takes `action` and moves to
// `next`.
struct LineRule {
    int state;
    QChar first;
    QChar last;
    QStringView keyword;
    // Keeps an inner line such as "(ADDRESS =" from starting an entry when the reader is in state
    // 0, for instance after a name line it could not use.
    bool withoutOpenParen;
    Action action;
    // Used only with Action::SetValue; null in the other rules.
    Setter set;
    int next;
};

// Comment and empty lines are skipped before these; the first rule that fits a line applies.
const std::array<LineRule, 15> lineRules{{
    {0, anyChar, equals, {}, true, Action::NewEntry, nullptr, 1},
    {1, openParen, equals, u"DESCRIPTION", false, Action::None, nullptr, 2},
    {2, openParen, equals, u"ADDRESS_LIST", false, Action::None, nullptr, 3},
    {3, openParen, equals, u"ADDRESS", false, Action::None, nullptr, 4},
    {4, openParen, closeParen, u"PROTOCOL", false, Action::SetValue, &TTNSGenerico::setPROTOCOL, 4},
    {4, openParen, closeParen, u"HOST", false, Action::SetValue, &TTNSGenerico::setHOST, 4},
    {4, openParen, closeParen, u"PORT", false, Action::SetValue, &TTNSGenerico::setPORT, 4},
    {4, closeParen, anyChar, {}, false, Action::None, nullptr, 3},
    {3, closeParen, anyChar, {}, false, Action::None, nullptr, 2},
    {2, openParen, equals, u"CONNECT_DATA", false, Action::None, nullptr, 5},
    {5, openParen, closeParen, u"SERVER", false, Action::SetValue, &TTNSGenerico::setSERVER, 5},
    {5, openParen, closeParen, u"SERVICE_NAME", false, Action::SetValue,
     &TTNSGenerico::setSERVICE_NAME, 5},
    {5, openParen, closeParen, u"SID", false, Action::SetValue, &TTNSGenerico::setSID, 5},
    {5, closeParen, anyChar, {}, false, Action::None, nullptr, 2},
    {2, closeParen, anyChar, {}, false, Action::AppendEntry, nullptr, 0},
}};

// The first occurrence of the character is the line's last character.
bool endsAtFirst(QStringView text, QChar c)
{
    // "(PORT = 1521)" passes for ")", while "(ADDRESS = (PORT = 1521))" fails for both "=" and
    // ")", since each occurs earlier in the line. This is what holds the reader to one element per
    // line.
    const qsizetype at = text.indexOf(c);
    return at >= 0 && at == text.size() - 1;
}

// A line's key is what stands between its "(" and its first "=". The keyword is compared with the
// key, not looked for anywhere in the line: a value that holds another keyword ("SERVERDB" as a
// service name, "PORTAL" as a host) must not make the line that keyword's.
bool hasKey(QStringView text, QStringView keyword)
{
    if (keyword.isEmpty()) {
        return true;
    }
    const qsizetype end = text.indexOf(equals);
    return end > 0 && text.sliced(1, end - 1).trimmed() == keyword;
}

bool fits(const LineRule& rule, int state, QStringView text)
{
    return rule.state == state && (rule.first.isNull() || text.startsWith(rule.first)) &&
           (rule.last.isNull() || endsAtFirst(text, rule.last)) && hasKey(text, rule.keyword) &&
           !(rule.withoutOpenParen && text.contains(openParen));
}

// The line without "=", "(" and ")" and without its keyword, trimmed. Only the keyword's first
// occurrence goes, the one that names the value: a value that holds its keyword ("ORASID",
// "HOSTNAME1") keeps it, so what the writer writes reads back the same.
QString valueOf(QStringView text, QStringView keyword)
{
    QString value = text.toString();
    value.remove(equals).remove(openParen).remove(closeParen);
    if (const qsizetype at = value.indexOf(keyword, 0, Qt::CaseSensitive); at >= 0) {
        value.remove(at, keyword.size());
    }
    return trimmedText(value);
}

} // namespace

void TListaTNSGenerico::LoadFromFile(const QString& vsFileName)
{
    // Read first: a file that cannot be read leaves the entries as they were.
    const QString text = QFileInfo(vsFileName).isFile() ? readTextFile(vsFileName) : QString();
    ClearList();
    int state = 0;
    // Holds the entry being read until its last parenthesis. If the text ends earlier, the
    // unfinished entry is freed here and never reaches the list.
    std::unique_ptr<TTNSGenerico> entry;
    for (const QStringView rawLine : splitLines(text)) {
        // Trimming drops the indentation and the space that getFullDESCRIPTION() leaves after "=",
        // which would otherwise not be the last character.
        const QString line = trimmedText(rawLine.toString());
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        const auto rule = std::find_if(lineRules.begin(), lineRules.end(),
                                       [&](const LineRule& r) { return fits(r, state, line); });
        // A line no rule fits leaves the state alone, so an unknown element inside an entry is
        // passed over and reading goes on from the same place.
        if (rule == lineRules.end()) {
            continue;
        }
        switch (rule->action) {
        case Action::NewEntry:
            entry = std::make_unique<TTNSGenerico>(this);
            entry->setNAMETNS(trimmedText(QString(line).remove(equals)));
            break;
        // The entry exists here: values are set only in states 4 and 5, which are reached only
        // through NewEntry. A keyword met again, as in a second ADDRESS block, overwrites the
        // earlier value.
        case Action::SetValue:
            (entry.get()->*rule->set)(valueOf(line, rule->keyword));
            break;
        case Action::AppendEntry:
            fListaTNS.append(entry.release());
            break;
        case Action::None:
            break;
        }
        state = rule->next;
    }
}

void TListaTNSGenerico::LoadFromDataset(TMemTable* objDataSet)
{
    ClearList();
    if (objDataSet == nullptr || !objDataSet->isOpen() || objDataSet->recordCount() == 0) {
        return;
    }
    for (objDataSet->first(); !objDataSet->eof(); objDataSet->next()) {
        auto* entry = new TTNSGenerico(this);
        DataSetToObject(*entry, *objDataSet);
        fListaTNS.append(entry);
    }
}

void TListaTNSGenerico::SaveToFile(const QString& vsFileName) const
{
    QString text;
    for (const TTNSGenerico* entry : fListaTNS) {
        text += entry->getFullDESCRIPTION();
        text += lineBreak;
    }
    // The text is complete before the file is touched, and the writer replaces the file only on
    // commit, so a failed write keeps the old content.
    writeAnsiTextFile(vsFileName, text);
}

void DataSetToObject(QObject& object, const TMemTable& table)
{
    const QMetaObject* meta = object.metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const int field = table.fieldIndex(QString::fromLatin1(property.name()));
        // Computed values have no storage to copy into.
        if (field < 0 || !property.isWritable()) {
            continue;
        }
        const QVariant value = table.value(field);
        if (property.metaType() == QMetaType::fromType<bool>()) {
            const QString text = value.toString();
            // "F" needs its own test because QVariant turns any text but an empty one, "0" or
            // "false" into true. A null field gives an empty text and so false.
            const bool flag = text == u"T" || (text != u"F" && !text.isEmpty() && value.toBool());
            property.write(&object, flag);
        } else if (property.isEnumType()) {
            property.write(&object, value.toInt());
        } else if (value.isNull()) {
            // A null variant of the property's own type writes that type's default, so a text
            // property is emptied instead of keeping its old value.
            property.write(&object, QVariant(property.metaType()));
        } else {
            QVariant converted = value;
            converted.convert(property.metaType());
            property.write(&object, converted);
        }
    }
}

void ListToDataSet(TMemTable& table, const QList<TTNSGenerico*>* list)
{
    if (list == nullptr) {
        return;
    }
    if (!table.isOpen()) {
        table.open();
    }
    for (const TTNSGenerico* object : *list) {
        // A record already being inserted or edited takes the first object's values; a new one is
        // appended only from browsing.
        if (table.state() == TMemTable::State::Browse) {
            table.append();
        }
        const QMetaObject* meta = object->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            const int field = table.fieldIndex(QString::fromLatin1(property.name()));
            if (field >= 0) {
                table.setValue(field, property.read(object));
            }
        }
        // No property is called IDLOCAL, so in the editor's table that field stays unset and
        // posting an appended record numbers it.
        table.post();
    }
}
