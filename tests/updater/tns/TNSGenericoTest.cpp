#include "tns/TNSGenerico.h"

#include "TestFiles.h"
#include "TnsFiles.h"
#include "tns/MemTable.h"
#include "tns/TNSApi.h"

#include <QMetaProperty>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

// The field order is relied on twice: values() and valuesOf() fill the record by position. All
// fields are QString, so a changed order would compile and silently swap values.
struct Values {
    QString NAMETNS;
    QString PROTOCOL;
    QString HOST;
    QString PORT;
    QString SERVER;
    QString SERVICE_NAME;
    QString SID;

    // QString treats null and empty as equal, so these tests cannot tell a value never set from
    // one set to "".
    bool operator==(const Values&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Values.
// The brackets make outer blanks visible in a failure message: " ab " prints as [ ab ].
void PrintTo(const Values& v, std::ostream* out)
{
    for (const QString* value :
         {&v.NAMETNS, &v.PROTOCOL, &v.HOST, &v.PORT, &v.SERVER, &v.SERVICE_NAME, &v.SID}) {
        *out << "[" << value->toStdString() << "]";
    }
}

Values values(const char* name, const char* protocol, const char* host, const char* port,
              const char* server, const char* service, const char* sid)
{
    const auto s = [](const char* text) {
        return QString::fromUtf8(text);
    };
    return {s(name), s(protocol), s(host), s(port), s(server), s(service), s(sid)};
}

// The baseline entry, with a service name and no SID. editorLayout spells out the same values as
// file text, so the two must be changed together.
const Values plain = values("PROD", "TCP", "db1", "1521", "DEDICATED", "prod", "");

// Nothing here deletes the entry: it is handed to the owner, which must outlive every use of the
// returned pointer.
TTNSGenerico* makeEntry(QObject* owner, const Values& v)
{
    auto* entry = new TTNSGenerico(owner);
    entry->setNAMETNS(v.NAMETNS);
    entry->setPROTOCOL(v.PROTOCOL);
    entry->setHOST(v.HOST);
    entry->setPORT(v.PORT);
    entry->setSERVER(v.SERVER);
    entry->setSERVICE_NAME(v.SERVICE_NAME);
    entry->setSID(v.SID);
    return entry;
}

Values valuesOf(const TTNSGenerico& e)
{
    return {e.NAMETNS(), e.PROTOCOL(), e.HOST(), e.PORT(), e.SERVER(), e.SERVICE_NAME(), e.SID()};
}

// Copies the values out in list order, so a comparison also checks the order of the entries and
// does not depend on their addresses.
std::vector<Values> valuesOf(const TListaTNSGenerico& list)
{
    std::vector<Values> result;
    for (const TTNSGenerico* entry : list.ListaTNS()) {
        result.push_back(valuesOf(*entry));
    }
    return result;
}

// The last line gets its CRLF too, so results can be joined to each other without adding a
// separator.
QString joinedLines(std::initializer_list<const char*> lines)
{
    QString text;
    for (const char* line : lines) {
        text += QString::fromUtf8(line) + QStringLiteral("\r\n");
    }
    return text;
}

// The expected text is built up from the inside out: ADDRESS holds the three value lines,
// ADDRESS_LIST wraps it, and DESCRIPTION wraps that together with CONNECT_DATA. The blanks after
// some "=" and ")" are part of the layout and are compared as well.
TEST(TNSGenerico, FullDescriptionIsTheFourteenLinesAndTheComputedValuesArePiecesOfIt)
{
    QObject owner;
    const TTNSGenerico* entry = makeEntry(&owner, plain);
    EXPECT_EQ(entry->getFullDESCRIPTION(),
              joinedLines({"PROD = ", " (DESCRIPTION = ", "   (ADDRESS_LIST = ", "    (ADDRESS = ",
                           "     (PROTOCOL = TCP)", "     (HOST = db1)", "     (PORT = 1521)",
                           "    )", "   )", "   (CONNECT_DATA = ", "     (SERVER = DEDICATED)",
                           "     (SERVICE_NAME = prod)", "   ) ", " ) "}));
    EXPECT_EQ(entry->ADDRESS(),
              joinedLines({"     (PROTOCOL = TCP)", "     (HOST = db1)", "     (PORT = 1521)"}));
    EXPECT_EQ(entry->ADDRESS_LIST(),
              joinedLines({"    (ADDRESS = "}) + entry->ADDRESS() + joinedLines({"    )"}));
    EXPECT_EQ(entry->CONNECT_DATA(),
              joinedLines({"     (SERVER = DEDICATED)", "     (SERVICE_NAME = prod)"}));
    EXPECT_EQ(entry->DESCRIPTION(), joinedLines({"   (ADDRESS_LIST = "}) + entry->ADDRESS_LIST() +
                                        joinedLines({"   )", "   (CONNECT_DATA = "}) +
                                        entry->CONNECT_DATA() + joinedLines({"   ) "}));
    // The named values in the editor's order, the computed ones read-only.
    const QMetaObject* meta = entry->metaObject();
    QStringList names;
    QStringList readOnly;
    // Starting at propertyOffset() leaves out what is inherited, such as QObject's objectName.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QString name = QString::fromLatin1(meta->property(i).name());
        names << name;
        if (!meta->property(i).isWritable()) {
            readOnly << name;
        }
    }
    EXPECT_EQ(names.join(u' '), QStringLiteral("NAMETNS DESCRIPTION ADDRESS_LIST ADDRESS PROTOCOL "
                                               "HOST PORT CONNECT_DATA SERVER SERVICE_NAME SID"));
    EXPECT_EQ(readOnly.join(u' '), QStringLiteral("DESCRIPTION ADDRESS_LIST ADDRESS CONNECT_DATA"));
}

// The name becomes the last part of the test's name, so it must be unique within the suite and
// hold only letters, digits or underscores.
struct ServiceLineCase {
    const char* name;
    Values entry;
    const char* line12;
};

class ServiceLine : public testing::TestWithParam<ServiceLineCase> {};

TEST_P(ServiceLine, IsChosenFromServiceNameAndSid)
{
    QObject owner;
    const QStringList lines =
        makeEntry(&owner, GetParam().entry)->getFullDESCRIPTION().split(QStringLiteral("\r\n"));
    // Fourteen lines, each ending in CRLF, split into fifteen pieces, the last one empty. This has
    // to be an ASSERT, as a shorter list would make the index 11 below run out of range.
    ASSERT_EQ(lines.size(), 15);
    EXPECT_TRUE(lines.last().isEmpty());
    EXPECT_EQ(lines[11], QString::fromUtf8(GetParam().line12));
}

// The SID line appears only when the service name is empty and the SID is not. With "svc" and "XE"
// both set the service name wins, and with neither set an empty SERVICE_NAME line is still
// written, so the line count stays the same.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceLine,
    testing::Values(
        ServiceLineCase{"ServiceNameOnly", plain, "     (SERVICE_NAME = prod)"},
        ServiceLineCase{"SidOnly", values("A", "TCP", "h", "1", "", "", "XE"), "     (SID = XE)"},
        ServiceLineCase{"BothGiveTheServiceName", values("A", "TCP", "h", "1", "", "svc", "XE"),
                        "     (SERVICE_NAME = svc)"},
        ServiceLineCase{"NeitherGivesAnEmptyServiceName", values("A", "", "", "", "", "", ""),
                        "     (SERVICE_NAME = )"},
        ServiceLineCase{"ValuesGoInAsTheyAre", values("A", "", "", "", "", " s (x) ", ""),
                        "     (SERVICE_NAME =  s (x) )"}),
    [](const testing::TestParamInfo<ServiceLineCase>& info) { return info.param.name; });

// A loaded value of nullopt means that the reader must skip the entry altogether, which leaves
// just the two plain ones around it.
struct RoundTripCase {
    const char* name;
    Values saved;
    std::optional<Values> loaded;
};

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

// The entry is saved between two plain ones, which must come back around it untouched.
TEST_P(RoundTrip, SaveThenLoadGivesTheValuesBack)
{
    QObject owner;
    TListaTNSGenerico saved(&owner);
    const QList<TTNSGenerico*> entries{
        makeEntry(&owner, plain), makeEntry(&owner, GetParam().saved), makeEntry(&owner, plain)};
    const QString path = QString::fromStdString((makeTestFolder("roundtrip") / "T.ORA").string());
    QString expectedText;
    for (TTNSGenerico* entry : entries) {
        // SaveToFile puts an empty line after each entry, the last one included, hence the extra
        // CRLF.
        expectedText += entry->getFullDESCRIPTION() + QStringLiteral("\r\n");
    }
    // SaveToFile writes the list's own entries: fill it through the editor's table.
    TMemTable table(TMemTable::tnsEditorFields());
    ListToDataSet(table, &entries);
    saved.LoadFromDataset(&table);
    saved.SaveToFile(path);
    // Compares raw bytes, so a byte order mark, a different line ending or a trailing extra would
    // fail here before the reader is tried.
    EXPECT_EQ(readTestFile(path), expectedText.toUtf8());

    TListaTNSGenerico loaded(&owner);
    loaded.LoadFromFile(path);
    // The expected list is plain, then the case's entry if it has one, then plain again. A reader
    // that loses its place in the middle entry therefore fails on the last one.
    std::vector<Values> expected{plain};
    if (GetParam().loaded) {
        expected.push_back(*GetParam().loaded);
    }
    expected.push_back(plain);
    EXPECT_EQ(valuesOf(loaded), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoundTrip,
    testing::Values(
        RoundTripCase{"Plain", plain, plain},
        RoundTripCase{"Sid", values("XE", "TCP", "h", "1521", "DEDICATED", "", "XE"),
                      values("XE", "TCP", "h", "1521", "DEDICATED", "", "XE")},
        RoundTripCase{"OuterBlanksGo", values(" ab ", " TCP ", " db 1 ", "1521 ", "", " s", ""),
                      values("ab", "TCP", "db 1", "1521", "", "s", "")},
        RoundTripCase{"LowerCaseName", values("prod.world", "TCP", "h", "1", "", "s", ""),
                      values("prod.world", "TCP", "h", "1", "", "s", "")},
        RoundTripCase{"BothServiceAndSidLoseTheSid", values("A", "TCP", "h", "1", "", "svc", "XE"),
                      values("A", "TCP", "h", "1", "", "svc", "")},
        RoundTripCase{"NoValuesAtAll", values("A", "", "", "", "", "", ""),
                      values("A", "", "", "", "", "", "")},
        RoundTripCase{"ValuesKeepTheirKeyword",
                      values("A", "TCP", "HOSTNAME1", "1", "", "SERVICE_NAME_PROD", ""),
                      values("A", "TCP", "HOSTNAME1", "1", "", "SERVICE_NAME_PROD", "")},
        RoundTripCase{"SidKeepsItsKeyword", values("A", "TCP", "h", "1", "", "", "ORASID"),
                      values("A", "TCP", "h", "1", "", "", "ORASID")},
        RoundTripCase{"ValueLosesEqualsAndParentheses",
                      values("A", "TCP", "a=b(c", "1", "", "s", ""),
                      values("A", "TCP", "abc", "1", "", "s", "")},
        // The line's first ")" is then not its last character: no rule takes it.
        RoundTripCase{"ValueWithClosingParenthesisIsLost",
                      values("A", "TCP", "a)b", "1", "", "s", ""),
                      values("A", "TCP", "", "1", "", "s", "")},
        // Each line is read by its key, whatever keywords its value holds.
        RoundTripCase{"ValuesHoldingOtherKeywords",
                      values("A", "TCP", "PORTAL", "HOST1", "SID", "SERVERDB", ""),
                      values("A", "TCP", "PORTAL", "HOST1", "SID", "SERVERDB", "")},
        RoundTripCase{"NameWithParenthesisIsNotLoaded", values("A(B", "TCP", "h", "1", "", "s", ""),
                      std::nullopt},
        RoundTripCase{"NameWithEqualsIsNotLoaded", values("A=B", "TCP", "h", "1", "", "s", ""),
                      std::nullopt}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

// The file is given as raw bytes, so a case controls line endings and byte order marks exactly. An
// empty entries list means that nothing may be loaded.
struct LineRulesCase {
    const char* name;
    QByteArray file;
    std::vector<Values> entries;
};

class StrictReader : public testing::TestWithParam<LineRulesCase> {};

TEST_P(StrictReader, FollowsTheOneElementPerLineLayout)
{
    const QString path = newTnsFile("strict", GetParam().file);
    QObject owner;
    TListaTNSGenerico list(&owner);
    list.LoadFromFile(path);
    EXPECT_EQ(valuesOf(list), GetParam().entries);
}

// This is the full description of the plain entry, without the empty line SaveToFile adds after
// it. Cases below derive their input by replacing exact pieces of this text, blanks included. If a
// piece no longer matches, replace() changes nothing and the case quietly runs on the unaltered
// layout.
const char* const editorLayout = "PROD = \r\n"
                                 " (DESCRIPTION = \r\n"
                                 "   (ADDRESS_LIST = \r\n"
                                 "    (ADDRESS = \r\n"
                                 "     (PROTOCOL = TCP)\r\n"
                                 "     (HOST = db1)\r\n"
                                 "     (PORT = 1521)\r\n"
                                 "    )\r\n"
                                 "   )\r\n"
                                 "   (CONNECT_DATA = \r\n"
                                 "     (SERVER = DEDICATED)\r\n"
                                 "     (SERVICE_NAME = prod)\r\n"
                                 "   ) \r\n"
                                 " ) \r\n";

// Each replace() works on a fresh QByteArray, so the shared layout stays as it is. The unfinished
// case cuts 5 bytes, which is exactly the closing line " ) " with its CRLF: the second entry is
// never closed, and only the first is expected. In the comment case the commented-out name and
// host must both be passed over, or an entry OLD or the host "old" could appear.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrictReader,
    testing::Values(
        LineRulesCase{"EditorLayout", editorLayout, {plain}},
        LineRulesCase{"LinesEndingInLf", QByteArray(editorLayout).replace("\r\n", "\n"), {plain}},
        LineRulesCase{
            "ByteOrderMarkIsNotPartOfTheName", QByteArray("\xEF\xBB\xBF") + editorLayout, {plain}},
        LineRulesCase{
            "NeitherIsASecondMark", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF") + editorLayout, {plain}},
        LineRulesCase{"OneLineEntryIsNotLoaded",
                      "PROD = (DESCRIPTION = (ADDRESS_LIST = (ADDRESS = (PROTOCOL = TCP)"
                      "(HOST = db1)(PORT = 1521)))(CONNECT_DATA = (SERVICE_NAME = prod)))\n",
                      {}},
        LineRulesCase{
            "DescriptionOnTheNameLineIsNotLoaded",
            QByteArray(editorLayout).replace("PROD = \r\n (DESCRIPTION", "PROD = (DESCRIPTION"),
            {}},
        // Without ADDRESS_LIST the address's ")" closes the entry before any value is read.
        LineRulesCase{
            "WithoutAddressListOnlyTheNameIsLoaded",
            "A =\n(DESCRIPTION =\n(ADDRESS =\n(PROTOCOL = TCP)\n(HOST = h)\n(PORT = 1)\n)\n"
            "(CONNECT_DATA =\n(SERVICE_NAME = s)\n)\n)\n",
            {values("A", "", "", "", "", "", "")}},
        LineRulesCase{"ClosersOnOneLineLoseTheConnectData",
                      QByteArray(editorLayout).replace("    )\r\n   )\r\n", "    ))\r\n"),
                      {values("PROD", "TCP", "db1", "1521", "", "", "")}},
        LineRulesCase{"LowerCaseKeywordsAreNotRecognised",
                      QByteArray(editorLayout).replace("DESCRIPTION", "description"),
                      {}},
        LineRulesCase{
            "IndentedCommentsAreComments",
            QByteArray("   # OLD =\r\n") +
                QByteArray(editorLayout)
                    .replace("     (HOST = db1)\r\n", "  # (HOST = old)\r\n     (HOST = db1)\r\n"),
            {plain}},
        LineRulesCase{"UnfinishedEntryIsNotAdded",
                      QByteArray(editorLayout) + QByteArray(editorLayout).chopped(5),
                      {plain}},
        LineRulesCase{"Empty", QByteArray(), {}}),
    [](const testing::TestParamInfo<LineRulesCase>& info) { return info.param.name; });

// The file starts out with content, so finding it empty afterwards proves that saving an empty
// list truncates it. Both readers must then accept a file of zero bytes.
TEST(ListaTNSGenerico, AnEmptyListWritesAnEmptyFileThatHoldsNoEntry)
{
    const QString path = newTnsFile("empty", "OLD = (x)\r\n");
    QObject owner;
    TListaTNSGenerico list(&owner);
    list.SaveToFile(path);
    EXPECT_TRUE(readTestFile(path).isEmpty());
    EXPECT_TRUE(TTNSApi().DecodeTNSFile(path, QString()).isEmpty());
    list.LoadFromFile(path);
    EXPECT_TRUE(list.ListaTNS().isEmpty());
}

// The two entries differ in how they name the database, one by SERVICE_NAME and one by SID, so
// DecodeTNSFile is checked against both forms of the connect data the writer can produce.
TEST(ListaTNSGenerico, TheLenientReaderReadsWhatTheWriterWrote)
{
    QObject owner;
    const QList<TTNSGenerico*> entries{
        makeEntry(&owner, plain),
        makeEntry(&owner, values("XE", "TCP", "10.0.0.7", "1522", "", "", "XE"))};
    TMemTable table(TMemTable::tnsEditorFields());
    ListToDataSet(table, &entries);
    TListaTNSGenerico list(&owner);
    list.LoadFromDataset(&table);
    const QString path = QString::fromStdString((makeTestFolder("written") / "T.ORA").string());
    list.SaveToFile(path);

    const QList<TTNSEntry> read = TTNSApi().DecodeTNSFile(path, QString());
    // Stops the test on a wrong count, as read[0] and read[1] would otherwise be out of range.
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].description, QStringLiteral("PROD"));
    EXPECT_EQ(read[0].Host, QStringLiteral("db1"));
    EXPECT_EQ(read[1].description, QStringLiteral("XE"));
    EXPECT_EQ(read[1].Host, QStringLiteral("10.0.0.7"));
}

// The list is saved over the file it was loaded from, so the second load sees only the writer's
// output. A mark left in the name by the first load would be written back and show up at the start
// of the file.
TEST(ListaTNSGenerico, AFileMarkedTwiceIsWrittenWithoutMarksAndReadsBackTheSame)
{
    const QString path =
        newTnsFile("marked-twice", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF") + editorLayout);
    QObject owner;
    TListaTNSGenerico list(&owner);
    list.LoadFromFile(path);
    list.SaveToFile(path);
    EXPECT_FALSE(readTestFile(path).startsWith("\xEF\xBB\xBF"));
    TListaTNSGenerico again(&owner);
    again.LoadFromFile(path);
    EXPECT_EQ(valuesOf(again), std::vector<Values>{plain});
}

TEST(ListaTNSGenerico, MissingFilesReadEmptyAndAFailedWriteRaises)
{
    QObject owner;
    TListaTNSGenerico list(&owner);
    list.LoadFromFile(newTnsFile("missing", editorLayout));
    // Shows that the list holds an entry, so the empty list expected below can only come from
    // loading the missing file: it raises nothing and drops the earlier entries.
    ASSERT_EQ(list.ListaTNS().size(), 1);
    const std::filesystem::path folder = makeTestFolder("missing");
    list.LoadFromFile(QString::fromStdString((folder / "none.ora").string()));
    EXPECT_TRUE(list.ListaTNS().isEmpty());

    list.LoadFromFile(newTnsFile("missing", editorLayout));
    // The folder "no" does not exist and SaveToFile does not create it, so opening the file fails
    // and must surface as an exception.
    EXPECT_THROW(list.SaveToFile(QString::fromStdString((folder / "no" / "T.ORA").string())),
                 std::runtime_error);
}

// Covers both directions between list and table. Rows are numbered from 1 in IDLOCAL and texts are
// cut to the width of their field, so what comes back can be shorter than what went in.
TEST(ListaTNSGenerico, TableRoundTripKeepsOrderNumbersRowsAndCutsToWidths)
{
    QObject owner;
    const Values wide = values("W", "TCP", "h", "123456789012", "", "s", "");
    const QList<TTNSGenerico*> entries{makeEntry(&owner, plain), makeEntry(&owner, wide)};
    TMemTable table(TMemTable::tnsEditorFields());
    // The cast gives the null pointer the list type that a bare nullptr does not carry. A null
    // list must leave the table closed.
    ListToDataSet(table, static_cast<const QList<TTNSGenerico*>*>(nullptr));
    EXPECT_FALSE(table.isOpen());

    ListToDataSet(table, &entries);
    ASSERT_EQ(table.recordCount(), 2);
    // Rows count from 0, so this is the second entry, whose IDLOCAL is 2. Its port of twelve
    // characters, 123456789012, is cut to the first ten.
    table.setCurrentRow(1);
    EXPECT_EQ(table.value(table.fieldIndex(u"IDLOCAL")).toInt(), 2);
    EXPECT_EQ(table.value(table.fieldIndex(u"PORT")).toString(), QStringLiteral("1234567890"));

    TListaTNSGenerico list(&owner);
    // The table still stands on its second row here. Both entries are expected back, so loading
    // has to start from the first row by itself, and it leaves the table at its end.
    list.LoadFromDataset(&table);
    Values cut = wide;
    cut.PORT = QStringLiteral("1234567890");
    EXPECT_EQ(valuesOf(list), (std::vector<Values>{plain, cut}));
    EXPECT_TRUE(table.eof());

    // This table is never opened. Loading from it must empty the list and not keep the two entries
    // loaded before.
    TMemTable closed(TMemTable::tnsEditorFields());
    list.LoadFromDataset(&closed);
    EXPECT_TRUE(list.ListaTNS().isEmpty());
    // Fills the list again first; otherwise it would already be empty and the null table would
    // prove nothing.
    list.LoadFromDataset(&table);
    list.LoadFromDataset(nullptr);
    EXPECT_TRUE(list.ListaTNS().isEmpty());
}

// Named values of every kind the copy routine converts.
class Sample final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool FLAG MEMBER flag)
    Q_PROPERTY(Kind KIND MEMBER kind)
    Q_PROPERTY(int COUNT MEMBER count)
    Q_PROPERTY(QString LABEL MEMBER label)
    Q_PROPERTY(QString COMPUTED READ computed)

public:
    // The values count from 0, so the text "2" in the table stands for Third.
    enum class Kind { First, Second, Third };
    // Registers the enum with the meta-object system, through which the KIND property is set from
    // a number.
    Q_ENUM(Kind)

    QString computed() const { return QStringLiteral("fixed"); }

    // The starting values of kind, count and label differ from what the test row holds or stay
    // unset by it, so a property that was not copied is told apart from one that was.
    bool flag = true;
    Kind kind = Kind::First;
    int count = -1;
    QString label = QStringLiteral("unset");
};

// The flag is the text put into the table's first column, and expectedFlag is the bool it must
// turn into.
struct CopyCase {
    const char* name;
    const char* flag;
    bool expectedFlag;
};

class DataSetToObjectCase : public testing::TestWithParam<CopyCase> {};

// All columns are text, so the conversion has to follow the type of the property. The column names
// "flag" and "Kind" differ in case from FLAG and KIND and must still match. COMPUTED has a column
// but no setter, which must not disturb the copying, and LABEL has no column, so it keeps its
// value.
TEST_P(DataSetToObjectCase, ConvertsEachFieldToItsValuesType)
{
    using Kind = TMemField::Kind;
    TMemTable table({{QStringLiteral("flag"), Kind::Text, 10},
                     {QStringLiteral("Kind"), Kind::Text, 10},
                     {QStringLiteral("COUNT"), Kind::Text, 10},
                     {QStringLiteral("COMPUTED"), Kind::Text, 10}});
    table.open();
    table.append();
    table.setValue(0, QString::fromUtf8(GetParam().flag));
    table.setValue(1, QStringLiteral("2"));
    table.setValue(2, QStringLiteral("42"));
    table.setValue(3, QStringLiteral("other"));
    table.post();

    Sample sample;
    // Starts from the opposite of the expected value, so a copy that leaves the flag alone fails
    // in every case.
    sample.flag = !GetParam().expectedFlag;
    DataSetToObject(sample, table);
    EXPECT_EQ(sample.flag, GetParam().expectedFlag);
    EXPECT_EQ(sample.kind, Sample::Kind::Third);
    EXPECT_EQ(sample.count, 42);
    EXPECT_EQ(sample.label, QStringLiteral("unset"));
}

// QVariant's own conversion takes only "", "0" and "false" as false, so it would turn "F" into
// true. The "F" case therefore holds the copy routine to a rule of its own, while "true" and "0"
// agree with the usual conversion.
INSTANTIATE_TEST_SUITE_P(Cases, DataSetToObjectCase,
                         testing::Values(CopyCase{"T", "T", true}, CopyCase{"F", "F", false},
                                         CopyCase{"Empty", "", false},
                                         CopyCase{"OtherTextTrue", "true", true},
                                         CopyCase{"OtherTextZero", "0", false}),
                         [](const testing::TestParamInfo<CopyCase>& info) {
                             return info.param.name;
                         });

} // namespace

#include "TNSGenericoTest.moc"
