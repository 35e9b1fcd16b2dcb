/*
 * Checks how TTNSApi turns tnsnames text into addresses and entries, from small inline samples up
 * to a folder of collected .ora files. The inline cases are written to a file first, so they take
 * the same path through the reader as the corpus does. Results are cut down to name, host and
 * "key=value" service strings, which are then compared as ordered lists with tables of expected
 * values. Input that breaks the entry structure must end in ETNSFileError for the whole file. The
 * last test sweeps the entire corpus with looser checks, and its failure count has to agree with
 * the rows marked as failing in the hand-read table.
 */
#include "tns/TNSApi.h"

#include "TestFiles.h"
#include "TnsFiles.h"

#include <QDir>
#include <QStringDecoder>
#include <QStringEncoder>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The part of a TTNSAddress that the tables compare. Members are filled by position in the braces,
// so changing their order would silently swap expected values, as all three are strings.
struct Found {
    QString name;
    QString host;
    QString service;

    // Memberwise and case-sensitive. EXPECT_EQ on two vectors relies on it, so a differing order
    // or a repeated entry counts as a mismatch. A new member joins the comparison by itself, but
    // found() and PrintTo have to be extended by hand.
    bool operator==(const Found&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Found. It makes a failed comparison show readable text such as {PROD, db1, SERVICE_NAME=prod}.
void PrintTo(const Found& found, std::ostream* out)
{
    *out << "{" << found.name.toStdString() << ", " << found.host.toStdString() << ", "
         << found.service.toStdString() << "}";
}

// Keeps the reader's order and its duplicates, since both are part of what the cases check.
std::vector<Found> found(const QList<TTNSAddress>& addresses)
{
    std::vector<Found> result;
    for (const TTNSAddress& address : addresses) {
        // Key and value are joined so that one string shows which keyword the reader settled on:
        // SERVICE_NAME and prod become "SERVICE_NAME=prod", while a SID match gives "SID=ORCL".
        result.push_back({address.name, address.host, address.serviceKey + u'=' + address.service});
    }
    return result;
}

// Copies the bytes up to the terminating null without converting them; the literal itself must
// already be in the wanted encoding.
QByteArray utf8(const char* text)
{
    return QByteArray(text);
}

QByteArray encoded(QStringConverter::Encoding encoding, const QString& text)
{
    // Without WriteBom the encoder emits no byte order mark, and the UTF-16 case would no longer
    // test recognition by that mark.
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    // The encoding happens while the result is converted to QByteArray for the return, when the
    // encoder is still alive.
    return encoder.encode(text);
}

// The base entry from which many cases are built. Its trailing newline lets copies be appended as
// separate entries, and "db1" occurs once in it, so replacing that text changes the host and
// nothing else.
const char* const prodOnOneLine = "PROD = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = db1)"
                                  "(PORT = 1521))(CONNECT_DATA = (SERVICE_NAME = prod)))\n";

// Shared by the accepting and the failing suite. The failing one leaves entries empty and does not
// look at it.
struct ReaderCase {
    // Becomes the last part of the test name, so it must be unique within its suite and made of
    // letters, digits or underscores.
    const char* name;
    QByteArray file;
    std::vector<Found> entries;
};

// Has no state of its own; it exists to give the suite its name and parameter type.
class LenientReader : public testing::TestWithParam<ReaderCase> {};

TEST_P(LenientReader, AcceptsTheEntriesTheRulesAccept)
{
    const QString path = newTnsFile("reader", GetParam().file);
    // An entry the reader leaves out is simply absent from the list, so a case with empty braces
    // expects a successful read that yields nothing, not an error.
    EXPECT_EQ(found(TTNSApi().decodeAddresses(path)), GetParam().entries);
}

// The two SidInsideAWord cases show that SID is matched anywhere in the text, in any case, and
// wins over SERVICE_NAME. In "BASIDE" no "=" follows the match, so the entry is dropped. In
// "(SERVICE_NAME = inside)(SERVER = DEDICATED)" the next "=" after the match belongs to SERVER,
// which gives SID=DEDICATED. Similarly, an address counts when PROTOCOL comes before HOST: with
// HOST first it is passed over, and a later address in the right order supplies the host.
INSTANTIATE_TEST_SUITE_P(
    Cases, LenientReader,
    testing::Values(
        ReaderCase{
            "OneLine",
            utf8(prodOnOneLine),
            {{QStringLiteral("PROD"), QStringLiteral("db1"), QStringLiteral("SERVICE_NAME=prod")}}},
        ReaderCase{
            "SpreadOverIndentedLinesWithCrLf",
            utf8("\r\n  \r\nPROD =\r\n  (DESCRIPTION =\r\n\t(ADDRESS =\r\n"
                 "      (PROTOCOL = TCP)\r\n      (HOST = db1)\r\n      (PORT = 1521)\r\n"
                 "    )\r\n    (CONNECT_DATA =\r\n      (SERVICE_NAME = prod)\r\n    )\r\n"
                 "  )\r\n\r\n"),
            {{QStringLiteral("PROD"), QStringLiteral("db1"), QStringLiteral("SERVICE_NAME=prod")}}},
        ReaderCase{
            "MarkedTwice",
            QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF") + prodOnOneLine,
            {{QStringLiteral("PROD"), QStringLiteral("db1"), QStringLiteral("SERVICE_NAME=prod")}}},
        ReaderCase{"HostBeforeProtocolIsLeftOut",
                   utf8("A = (DESCRIPTION = (ADDRESS = (HOST = h1)(PROTOCOL = TCP)(PORT = 1))"
                        "(CONNECT_DATA = (SERVICE_NAME = s)))\n"
                        "B = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = h2)(PORT = 1))"
                        "(CONNECT_DATA = (SERVICE_NAME = s)))\n"),
                   {{QStringLiteral("B"), QStringLiteral("h2"), QStringLiteral("SERVICE_NAME=s")}}},
        ReaderCase{"ALaterAddressSuppliesHostAndPort",
                   utf8("A = (DESCRIPTION = (ADDRESS = (HOST = h1)(PROTOCOL = TCP)(PORT = 1))"
                        "(ADDRESS = (PROTOCOL = TCP)(HOST = h2)(PORT = 2))"
                        "(CONNECT_DATA = (SERVICE_NAME = s)))\n"),
                   {{QStringLiteral("A"), QStringLiteral("h2"), QStringLiteral("SERVICE_NAME=s")}}},
        ReaderCase{
            "TwoAddressesGiveTheFirstHost",
            utf8("A =\n (DESCRIPTION =\n  (ADDRESS = (PROTOCOL = TCP)(HOST = first)(PORT = 1))\n"
                 "  (ADDRESS = (PROTOCOL = TCP)(HOST = second)(PORT = 2))\n"
                 "  (CONNECT_DATA = (SERVICE_NAME = s))\n )\n"),
            {{QStringLiteral("A"), QStringLiteral("first"), QStringLiteral("SERVICE_NAME=s")}}},
        ReaderCase{"KeywordsInAnyCaseHostKeepsItsCase",
                   utf8("low = (description = (address = (protocol = tcp)(Host = MyHost.Local)"
                        "(port = 1521))(connect_data = (service_name = Svc)))\n"),
                   {{QStringLiteral("low"), QStringLiteral("MyHost.Local"),
                     QStringLiteral("SERVICE_NAME=Svc")}}},
        ReaderCase{"SidInsideAWordWithoutEqualsAfterItIsLeftOut",
                   utf8("A = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = h)(PORT = 1))"
                        "(CONNECT_DATA = (SERVICE_NAME = BASIDE)))\n"),
                   {}},
        ReaderCase{"SidInsideAWordTakesTheNextEqualsValue",
                   utf8("A = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = h)(PORT = 1))"
                        "(CONNECT_DATA = (SERVICE_NAME = inside)(SERVER = DEDICATED)))\n"),
                   {{QStringLiteral("A"), QStringLiteral("h"), QStringLiteral("SID=DEDICATED")}}},
        ReaderCase{"SidKey",
                   utf8("A = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = h)(PORT = 1))"
                        "(CONNECT_DATA = (SID = ORCL)))\n"),
                   {{QStringLiteral("A"), QStringLiteral("h"), QStringLiteral("SID=ORCL")}}},
        ReaderCase{"AliasListIsOneName",
                   utf8("A1, a2.world ,A3 = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = h)"
                        "(PORT = 1))(CONNECT_DATA = (SERVICE_NAME = s)))\n"),
                   {{QStringLiteral("A1, a2.world ,A3"), QStringLiteral("h"),
                     QStringLiteral("SERVICE_NAME=s")}}},
        ReaderCase{
            "DuplicatesAreKept",
            QByteArray(prodOnOneLine) + QByteArray(prodOnOneLine).replace("db1", "db2"),
            {{QStringLiteral("PROD"), QStringLiteral("db1"), QStringLiteral("SERVICE_NAME=prod")},
             {QStringLiteral("PROD"), QStringLiteral("db2"), QStringLiteral("SERVICE_NAME=prod")}}},
        ReaderCase{"CommentWithBalancedParenthesesInsideAnEntry",
                   utf8("# header (v1)\nA =\n (DESCRIPTION =\n# moved (2019)\n"
                        "  (ADDRESS = (PROTOCOL = TCP)(HOST = h)(PORT = 1))\n"
                        "  (CONNECT_DATA = (SERVICE_NAME = s))\n )\n"),
                   {{QStringLiteral("A"), QStringLiteral("h"), QStringLiteral("SERVICE_NAME=s")}}},
        // The comment's ")" closes A one line early; the rest of A then leads the name of B.
        ReaderCase{"CommentWithALoneClosingParenthesisClosesTheEntryEarly",
                   utf8("A =\n (DESCRIPTION =\n  (ADDRESS = (PROTOCOL = TCP)(HOST = h)(PORT = 1))\n"
                        "  (CONNECT_DATA = (SERVICE_NAME = s)\n# )\n  )\n )\n"
                        "B = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = hb)(PORT = 1))"
                        "(CONNECT_DATA = (SID = b)))\n"),
                   {{QStringLiteral("A"), QStringLiteral("h"), QStringLiteral("SERVICE_NAME=s")},
                    {QStringLiteral(")\r\nB"), QStringLiteral("hb"), QStringLiteral("SID=b")}}},
        // The file's own leading blanks go with the trim of the whole text, so the indented
        // comment follows an entry here.
        ReaderCase{
            "IndentedHashStartsAnEntry",
            QByteArray(prodOnOneLine) + "  # note\n" + prodOnOneLine,
            {{QStringLiteral("PROD"), QStringLiteral("db1"), QStringLiteral("SERVICE_NAME=prod")},
             {QStringLiteral("# note\r\nPROD"), QStringLiteral("db1"),
              QStringLiteral("SERVICE_NAME=prod")}}},
        ReaderCase{
            "FileStartingWithAnIndentedHash",
            QByteArray("  # note\n") + prodOnOneLine,
            {{QStringLiteral("PROD"), QStringLiteral("db1"), QStringLiteral("SERVICE_NAME=prod")}}},
        ReaderCase{
            "TextAfterTheClosingParenthesisIsIgnored",
            QByteArray(prodOnOneLine).trimmed() + " OTHER = (x)\n",
            {{QStringLiteral("PROD"), QStringLiteral("db1"), QStringLiteral("SERVICE_NAME=prod")}}},
        ReaderCase{"Empty", QByteArray(), {}},
        ReaderCase{"CommentsAndBlanksOnly", utf8("# one\n\n   \n#two (\n"), {}},
        ReaderCase{"Utf16WithByteOrderMark",
                   encoded(QStringConverter::Utf16LE,
                           QStringLiteral("ÑANDÚ = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)"
                                          "(HOST = sevilla)(PORT = 1))(CONNECT_DATA = "
                                          "(SERVICE_NAME = s)))")),
                   {{QStringLiteral("ÑANDÚ"), QStringLiteral("sevilla"),
                     QStringLiteral("SERVICE_NAME=s")}}},
        ReaderCase{"Utf8WithByteOrderMark",
                   QByteArray("\xEF\xBB\xBF") + prodOnOneLine,
                   {{QStringLiteral("PROD"), QStringLiteral("db1"),
                     QStringLiteral("SERVICE_NAME=prod")}}}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return info.param.name; });

class UnclosedFile : public testing::TestWithParam<ReaderCase> {};

// Each case puts a complete PROD entry before the broken one. The exception shows that the good
// entry is not handed back as a partial result.
TEST_P(UnclosedFile, FailsWholeWithTheReadersError)
{
    const QString path = newTnsFile("unclosed", GetParam().file);
    // Goes through DecodeTNSFile rather than decodeAddresses, so it also shows that the reader's
    // error passes through the outer call unchanged in type.
    EXPECT_THROW(TTNSApi().DecodeTNSFile(path, QString()), ETNSFileError);
}

// Three ways to leave an entry unfinished. chopped(2) removes the newline and the last ")", so
// DESCRIPTION stays open at the end of the file; "just words" never reaches "="; "DEFAULT = XE"
// has its "=" but no parenthesised block after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnclosedFile,
    testing::Values(ReaderCase{"LastEntryMissingItsFinalParenthesis",
                               QByteArray(prodOnOneLine) + QByteArray(prodOnOneLine).chopped(2),
                               {}},
                    ReaderCase{"NameWithoutEquals", QByteArray(prodOnOneLine) + "just words\n", {}},
                    ReaderCase{
                        "NameWithoutBlock", QByteArray(prodOnOneLine) + "DEFAULT = XE\n", {}}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return info.param.name; });

TEST(TNSApi, EntriesCarryTheNameAsDescriptionAndValueAndTheHost)
{
    const QString path = newTnsFile("entries", QByteArray(prodOnOneLine) + prodOnOneLine);
    // The second argument differs from every name in the file, so the checks below would show it
    // if it leaked into the entries.
    const QList<TTNSEntry> entries = TTNSApi().DecodeTNSFile(path, QStringLiteral("IGNORED"));
    // Two identical entries must both survive. Stopping here on a wrong size also keeps the loop
    // from passing over an empty list.
    ASSERT_EQ(entries.size(), 2);
    for (const TTNSEntry& entry : entries) {
        EXPECT_EQ(entry.description, QStringLiteral("PROD"));
        EXPECT_EQ(entry.value, QStringLiteral("PROD"));
        EXPECT_EQ(entry.Host, QStringLiteral("db1"));
    }
    // Nothing here puts a TNSNAMES.ORA into that folder. A missing file gives an empty list,
    // unlike a malformed one, which throws.
    EXPECT_TRUE(TTNSApi()
                    .DecodeTNSFile(QString::fromStdString(
                                       (makeTestFolder("missing") / "TNSNAMES.ORA").string()),
                                   QString())
                    .isEmpty());
}

// Files of the corpus with what reading them by hand under the reader's rules gives; the
// others are only required to be read.
struct CorpusCase {
    const char* file;
    // When true, reading must throw ETNSFileError and entries is not consulted. When false, empty
    // entries mean that the file is read but no entry in it qualifies.
    bool fails;
    std::vector<Found> entries;
};

// A new row needs a file name whose first two characters differ from those of the other rows,
// because the test names are built from them.
const std::vector<CorpusCase>& handReadCorpus()
{
    const auto s = [](const char* text) {
        return QString::fromUtf8(text);
    };
    // Built on the first call and kept until the program ends, which is what makes returning a
    // reference valid.
    static const std::vector<CorpusCase> cases{
        {"05-a-langer-oraconf.ora",
         false,
         {{s("multi_a1, multi_a2, multi_a2.world, multi_a2.global.coms"), s("localhost"),
           s("SERVICE_NAME=multi.global.worlds")}}},
        {"11-maurobarletta-linux-oracle-client.ora",
         false,
         {{s("CWRKTEST.world"), s("ucsuatrac1-vip"), s("SERVICE_NAME=cwrktest.ci.raleigh.nc.us")},
          {s("CWORKDEV.WORLD"), s("ucsdevrac1"), s("SID=cworkdev")}}},
        // The first address of each is IPC: the host comes from the TCP address after it.
        {"12-tortoise4race-SQL.ora",
         false,
         {{s("db01.dps3_mts"), s("db01"), s("SERVICE_NAME=dps3.$hostname.$domain")},
          {s("db01.dps3"), s("db01"), s("SERVICE_NAME=dps3.$hostname.$domain")},
          {s("db01.orcl"), s("db01"), s("SERVICE_NAME=orcl.$hostname.$domain")}}},
        {"13-Tommi2Day-containertest.ora",
         false,
         {{s("XE.local"), s("127.0.0.1"), s("SERVICE_NAME=XE")},
          {s("XEPDB1.local"), s("127.0.0.1"), s("SERVICE_NAME=XEPDB1")}}},
        // CONNECT_DATA comes before the address, so no service name follows the port.
        {"14-radtek-my-vagrant-sandbox.ora", false, {}},
        {"15-it-gro-batch-env-ora-client.ora",
         false,
         {{s("XE"), s("0.0.0.0"), s("SERVICE_NAME=XE")}}},
        {"16-RKKoranteng-oracle.provisioning.ora", false, {}},
        {"17-IDgis-GeoDropIn.ora", false, {{s("ORACLE-XEC"), s("136.243.17.245"), s("SID=XE")}}},
        // Free text after the entry: its first line starts an entry that never finds "=".
        {"19-DhanaMani1983-Oracle.ora", true, {}},
        {"21-790013438-ADMIN.ora", false, {{s("ORCL"), s("localhost"), s("SERVICE_NAME=orcl")}}},
        // The last line "DEFAULT_SERVICE_LISTENER = XE" has no block.
        {"22-Kasemcab-elastic.ora", true, {}},
        {"25-ReneNyffenegger-temp-create-Oracle-xyz-from-cmd.exe.ora",
         false,
         {{s("ORA19"), s("localhost"), s("SERVICE_NAME=ORA19")}}},
        {"26-donkirkby-active-sinatra.ora",
         false,
         {{s("FREEPDB1"), s("db"), s("SERVICE_NAME=FREEPDB1")}}},
        {"27-OsamaOracle-db4odbc.ora",
         false,
         {{s("dg4odbc"), s("localhost-for-oracle-Database"), s("SID=dg4odbc")}}},
        {"28-MikeAlbertFleetSolutions-oracleex.ora",
         false,
         {{s("db"), s("db"), s("SERVICE_NAME=ORCLPDB1")}}},
        {"29-DavydovAlex-MIS_DB.ora",
         false,
         {{s("DB_MIS"), s("10.101.39.53"), s("SERVICE_NAME=nsocluster")}}},
        {"31-bcgov-colin-scraper.ora",
         false,
         {{s("cprd.world"), s("<your_host>"), s("SID=<sid>")}}},
        {"33-SirRagnar-docker-sqlplus.ora",
         false,
         {{s("XE"), s("xedockerhost"), s("SERVICE_NAME=xe")}}},
        {"34-DaElf-some-anisble-tools.ora",
         false,
         {{s("ORCL"), s("oracle-test2-db.capy19ykmq2e.us-west-2.rds.amazonaws.com"),
           s("SERVICE_NAME=ORCL")}}},
        {"35-OneboxTM-docker-oracle-client.ora",
         false,
         {{s("DEST"), s("oradest.example.com"), s("SERVICE_NAME=ONEBOX")},
          {s("ORIG"), s("oraorig.example.com"), s("SERVICE_NAME=MSTR")}}},
        {"36-PavelNovotny-oracle-db-play.ora",
         false,
         {{s("jrn"), s("cvspptdb2pkg.ux.to2cz.cz"), s("SID=CIPJR")},
          {s("bscs1"), s("rptppkg.eurotel.cz"), s("SID=BSCS1")}}},
    };
    return cases;
}

QString corpusFile(const QString& name)
{
    // Adjacent literals are joined at compile time, so the macro has to expand to a string literal
    // and not to a variable.
    return QStringLiteral(VOLTARI_TNS_CORPUS_DIR "/") + name;
}

class HandReadCorpus : public testing::TestWithParam<CorpusCase> {};

TEST_P(HandReadCorpus, YieldsWhatTheRulesGive)
{
    const QString path = corpusFile(QString::fromUtf8(GetParam().file));
    // DecodeTNSFile treats a missing file as empty, so without this check a renamed corpus file
    // could pass as one that yields no entries.
    ASSERT_TRUE(QFile::exists(path));
    if (GetParam().fails) {
        // The rows that fail are checked on decodeAddresses itself, the call that the sweep below
        // also uses.
        EXPECT_THROW(TTNSApi().decodeAddresses(path), ETNSFileError);
    } else {
        EXPECT_EQ(found(TTNSApi().decodeAddresses(path)), GetParam().entries);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, HandReadCorpus, testing::ValuesIn(handReadCorpus()),
                         [](const testing::TestParamInfo<CorpusCase>& info) {
                             // Takes the number prefix alone, as the dashes and dots in the rest
                             // are not allowed in a test name: "05-a-langer-oraconf.ora" becomes
                             // F05.
                             return "F" + std::string(info.param.file).substr(0, 2);
                         });

// Every file is read, or fails with the reader's own error; every entry read names a host and a
// service value that stand in the file as written.
TEST(TNSApiCorpus, EveryFileIsReadOrFailsWithTheReadersError)
{
    const QStringList files =
        QDir(QStringLiteral(VOLTARI_TNS_CORPUS_DIR)).entryList({QStringLiteral("*.ora")});
    // A wrong or empty folder would give an empty list and let the loop pass without reading
    // anything. The number has to be changed whenever a file is added to the corpus or removed.
    ASSERT_EQ(files.size(), 36);
    int failed = 0;
    for (const QString& name : files) {
        // Adds the file name to any failure reported in this pass of the loop.
        SCOPED_TRACE(name.toStdString());
        const QString path = corpusFile(name);
        // Declared outside the try block because the checks after it still need the result.
        QList<TTNSAddress> addresses;
        try {
            addresses = TTNSApi().decodeAddresses(path);
        } catch (const ETNSFileError&) {
            // Counted rather than reported, since some files are expected to fail. Any other
            // exception type leaves the loop and fails the test.
            ++failed;
            continue;
        }
        // A decoder carries state from one call to the next, so each file gets a fresh one.
        QStringDecoder decoder(QStringConverter::Utf8);
        const QString text = decoder.decode(readTestFile(path));
        for (const TTNSAddress& address : addresses) {
            EXPECT_FALSE(address.name.isEmpty());
            // The search is case-sensitive, so a host whose case the reader had changed would fail
            // unless that spelling also occurs in the file. The host is streamed because
            // EXPECT_TRUE alone would not show it.
            EXPECT_TRUE(text.contains(address.host)) << address.host.toStdString();
            // The key is left out of this check, because the reader returns it in capitals even
            // where the file has "service_name".
            EXPECT_TRUE(text.contains(address.service)) << address.service.toStdString();
        }
    }
    // Matches the two rows marked as failing in handReadCorpus, numbers 19 and 22. An error in any
    // further file raises the count and shows up here, even if that file has no row of its own.
    EXPECT_EQ(failed, 2);
}

} // namespace
