/*
 * Exercises TVoltariSQLite against real files in a test folder: records go in through the store's
 * own methods, and the outcome is read back through the store or, past it, through RawFile. The
 * helpers at the top build recipes with predictable contents and turn records into tuples, so that
 * one EXPECT_EQ compares a whole record. Many tests close the store before they look at the file,
 * since the write-ahead log is folded into the main file when the last connection closes. The
 * three parameterised suites at the end cover damaged files, files held by another connection or
 * unreadable, and the folders in which a store may open.
 */
#include "distribution/VoltariSQLite.h"

#include "SplashRecorder.h"
#include "TestFiles.h"
#include "TestSandbox.h"
#include "UnreadableFile.h"
#include "platform/Registry.h"
#include "records/VoltariSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <tuple>

namespace {

using namespace std::chrono_literals;
using Rows = QList<QVariantList>;

// A plain connection to a store file for looking at (or preparing) what the store cannot show.
class RawFile final {
public:
    // Qt keeps connections in a registry by name, so the counter gives every object its own:
    // raw-1, raw-2 and so on. Two RawFiles on the same store are therefore two separate SQLite
    // connections, as two programs would have. SQLite creates a missing file, which lets a test
    // prepare an old layout before the store first opens it.
    explicit RawFile(const QString& fileName)
        : fName(QStringLiteral("raw-%1").arg(++fCount))
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), fName);
        database.setDatabaseName(fileName);
        EXPECT_TRUE(database.open()) << database.lastError().text().toStdString();
    }
    // Closing the connection rolls back a transaction left open and gives up its locks. Queries
    // made by run() have to be gone by then, because Qt cannot release a connection that a live
    // query still uses.
    ~RawFile() { QSqlDatabase::removeDatabase(fName); }
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    // A failing statement marks the test as failed but does not stop it; the caller then gets a
    // query without rows. A returned SELECT that has not been read to its end can keep its read
    // lock for as long as the query lives.
    QSqlQuery run(const QString& statement)
    {
        QSqlQuery query(QSqlDatabase::database(fName));
        EXPECT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
        return query;
    }

    // Reads the result to its end and drops the query before returning, so no statement stays open
    // on the connection afterwards.
    Rows rows(const QString& statement)
    {
        QSqlQuery query = run(statement);
        Rows rows;
        while (query.next()) {
            QVariantList row;
            for (int i = 0; i < query.record().count(); ++i) {
                row.append(query.value(i));
            }
            rows.append(row);
        }
        return rows;
    }

    QStringList column(const QString& statement, int index = 0)
    {
        QStringList values;
        for (const QVariantList& row : rows(statement)) {
            values.append(row.at(index).toString());
        }
        return values;
    }

private:
    static inline int fCount = 0;
    QString fName;
};

// Makes the folder but not the file, so that a test decides whether the store, RawFile or a
// damaged copy comes first.
QString storeFileIn(const QString& folder)
{
    const QString root = QString::fromStdString(makeTestFolder("install").string());
    QDir().mkpath(root + u'/' + folder);
    return root + u'/' + folder + QStringLiteral("/Voltari.db3");
}

QString storeFile()
{
    // The store refuses to open outside a boot/shared folder, as the StoreLocation cases show, so
    // the ordinary tests have to use this one.
    return storeFileIn(QStringLiteral("boot/shared"));
}

// When the result is not kept, the store closes at the end of the statement; several tests rely on
// this to create or change a file and leave it closed.
std::unique_ptr<TVoltariSQLite> openStore(const QString& fileName)
{
    return std::make_unique<TVoltariSQLite>(nullptr, fileName);
}

// Derives the contents from the name, so a mixed-up row shows in a comparison: "core" gives
// version 7.1.4, bin/core.dll and a size of 5000000004. Names of equal length share version and
// size and differ in name and URI. The ID is left for the store to fill in.
TSQLArtefato artefato(const QString& nome)
{
    TSQLArtefato result;
    result.nome = nome;
    result.extensao = QStringLiteral("dll");
    result.versao = QStringLiteral("7.1.") + QString::number(nome.size());
    result.fileUri = QStringLiteral("bin/") + nome + QStringLiteral(".dll");
    result.sha1 = QStringLiteral("0A4D55A8D778E5022FAB701977C5D840BBC486D0");
    // Above 4 GiB, so that every stored recipe checks that sizes keep all their bits.
    result.filesize = 5'000'000'000LL + nome.size();
    result.sha256 =
        QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    return result;
}

// The artefacts take the order of `nomes`, which the store has to preserve. The explicit length of
// 6 in the body's tail is needed because a zero byte sits in the middle: without it the array
// would end there and the carriage return and line feed would be lost. For the product "P" the
// body is 14 + 1 + 6 = 21 bytes.
TReceitaRestResult receita(const QString& produtoID, const QString& versao,
                           const QString& produtoNome, const QStringList& nomes)
{
    TReceitaRestResult result;
    result.receita.produtoID = produtoID;
    result.receita.produtoNome = produtoNome;
    result.receita.versaoProduto = versao;
    result.receita.schemaName = QStringLiteral("ERP01");
    result.receita.versaoBanco = QStringLiteral("2024.3");
    // The exact bytes of a signed recipe, which need not be valid UTF-8.
    result.receita.corpo =
        QByteArray("{\"produtoID\":\"") + produtoID.toUtf8() + QByteArray("\"}\xff\x00\r\n", 6);
    result.receita.assinatura = QStringLiteral("c2lnbmF0dXJl");
    for (const QString& nome : nomes) {
        result.artefatos.append(artefato(nome));
    }
    return result;
}

// A store that has written a recipe, and so holds its file until it is closed.
std::unique_ptr<TVoltariSQLite> storeThatWrote(const QString& fileName)
{
    auto store = openStore(fileName);
    TReceitaRestResult recipe = receita(QStringLiteral("P"), QStringLiteral("1"),
                                        QStringLiteral("Brevant"), {QStringLiteral("a")});
    EXPECT_TRUE(store->AddReceita(recipe));
    return store;
}

// The tuple includes the ID, so comparing a record passed to AddReceita with one read back also
// checks that the store wrote the row's ID into the caller's record. A field added to the type
// goes unchecked until it is listed here.
auto fields(const TSQLArtefato& a)
{
    return std::tuple(a.ID, a.nome, a.extensao, a.versao, a.fileUri, a.sha1, a.filesize, a.sha256);
}

// Holds the seven values that receita() sets and no row ID; a test that cares about the recipe's
// ID reads it from the table.
auto fields(const TSQLReceita& r)
{
    return std::tuple(r.produtoID, r.produtoNome, r.versaoProduto, r.schemaName, r.versaoBanco,
                      r.corpo, r.assinatura);
}

auto fields(const TSQLOracleConnection& c)
{
    return std::tuple(c.ID, c.logonDatabase, c.schema, c.ip, c.porta, c.TipoConfiguracao);
}

template <typename Record> auto fields(const QList<Record>& records)
{
    // The call to first() stands inside decltype and is not evaluated, so an empty list is fine
    // and gives an empty vector.
    std::vector<decltype(fields(records.first()))> all;
    for (const Record& record : records) {
        all.push_back(fields(record));
    }
    return all;
}

QString userValue(const char* valueName)
{
    const std::optional<std::string> value = platform::registry::readString(
        platform::registry::Hive::CurrentUser, registryKeyPath.toStdString(), valueName);
    return value ? QString::fromStdString(*value) : QStringLiteral("<none>");
}

// Lower bound for a stamp kept in whole seconds. A store opened at 10:00:05.900 may be stamped
// 10:00:05, which would seem earlier than a start taken at 10:00:05.850; cut to 10:00:05.000, the
// start compares correctly.
QDateTime nowToTheSecond()
{
    const QDateTime now = QDateTime::currentDateTime();
    return now.addMSecs(-now.time().msec());
}

TEST(VoltariSQLite, ANewFileHasTheFiveTablesAndTheBootStamp)
{
    const QString file = storeFile();
    const QDateTime before = nowToTheSecond();
    openStore(file);
    const QDateTime after = QDateTime::currentDateTime();

    RawFile raw(file);
    const QStringList tables = {QStringLiteral("OracleConnection"), QStringLiteral("ConfigGeral"),
                                QStringLiteral("Artefato"), QStringLiteral("Receita"),
                                QStringLiteral("ArtefatosDaReceita")};
    // Ordering by rowid lists the tables as they were created. The name filter drops SQLite's
    // internal tables, such as the sqlite_sequence that AUTOINCREMENT brings.
    EXPECT_EQ(raw.column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                        "name NOT LIKE 'sqlite%' ORDER BY rowid")),
              tables);
    // Runs parallel to `tables`: entry i holds the columns of tables[i], in the order of the file,
    // so the two lists have to change together.
    const QList<QStringList> columns = {
        {QStringLiteral("ID"), QStringLiteral("logonDatabase"), QStringLiteral("schema"),
         QStringLiteral("ip"), QStringLiteral("porta"), QStringLiteral("TipoConfiguracao")},
        {QStringLiteral("ID"), QStringLiteral("UltimoBoot"), QStringLiteral("UltimoTNS"),
         QStringLiteral("Question")},
        {QStringLiteral("ID"), QStringLiteral("nome"), QStringLiteral("extensao"),
         QStringLiteral("versao"), QStringLiteral("fileUri"), QStringLiteral("sha1"),
         QStringLiteral("filesize"), QStringLiteral("sha256")},
        {QStringLiteral("ID"), QStringLiteral("produtoID"), QStringLiteral("produtoNome"),
         QStringLiteral("versaoProduto"), QStringLiteral("schemaName"),
         QStringLiteral("versaoBanco"), QStringLiteral("corpo"), QStringLiteral("assinatura")},
        {QStringLiteral("ID"), QStringLiteral("Source"), QStringLiteral("Dest"),
         QStringLiteral("AssociationTime")}};
    for (qsizetype i = 0; i < tables.size(); ++i) {
        EXPECT_EQ(raw.column(QStringLiteral("PRAGMA table_info(%1)").arg(tables[i]), 1),
                  columns[i]);
    }

    const Rows config = raw.rows(QStringLiteral("SELECT ID, UltimoBoot FROM ConfigGeral"));
    ASSERT_EQ(config.size(), 1);
    EXPECT_EQ(config[0][0].toLongLong(), 1);
    const QDateTime stamp = QDateTime::fromString(config[0][1].toString(), Qt::ISODate);
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
}

// SQLite alone would make the store 0644 whatever the mask, so that in an installation a group
// shares (mask 002) no other member could write it; its log and index follow the store's mode.
TEST(VoltariSQLite, ANewStoreAndItsJournalFollowTheFileCreationMask)
{
#ifdef _WIN32
    GTEST_SKIP() << "no file creation mask on Windows: the folder's inherited ACL says who writes";
#endif
    // A new file asks for 0666 less the mask: 002 leaves 0664, where the group may write, and 022
    // leaves 0644, where it may not.
    const struct {
        mode_t mask;
        QFileDevice::Permissions groupWrite;
    } cases[] = {{002, QFileDevice::WriteGroup}, {022, {}}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.mask);
        // The mask belongs to the whole process, so the previous one is remembered and put back
        // after the store has closed.
        const mode_t userMask = ::umask(row.mask);
        const QString file = storeFile();
        {
            const auto store = storeThatWrote(file);
            // The log exists while a store that has written is open, which is why the permissions
            // are checked inside this block. Without this check the loop below could pass having
            // seen the main file alone.
            ASSERT_TRUE(QFileInfo::exists(file + QStringLiteral("-wal")));
            for (const QString& name : QDir(QFileInfo(file).path()).entryList(QDir::Files)) {
                EXPECT_EQ(QFileInfo(QFileInfo(file).dir(), name).permissions() &
                              (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                               QFileDevice::WriteOther),
                          QFileDevice::ReadGroup | row.groupWrite)
                    << name.toStdString();
            }
        }
        ::umask(userMask);
    }
}

// Fifty users start at once: an open that only reads must not queue them behind each other.
TEST(VoltariSQLite, AnOpenThatOnlyReadsWritesNothingAndAWriteStampsItsTime)
{
    const QString file = storeFile();
    storeThatWrote(file);
    {
        // A date long past makes a rewritten stamp visible: had the reading store below stamped
        // its opening, the bytes of the file would differ. The block closes the connection, so the
        // update has reached the main file before its bytes are taken.
        RawFile raw(file);
        raw.run(QStringLiteral("UPDATE ConfigGeral SET UltimoBoot = '2001-02-03T04:05:06', "
                               "UltimoTNS = 'PROD', Question = 'q?'"));
    }
    const QByteArray stored = readTestFile(file);
    {
        const auto store = openStore(file);
        EXPECT_TRUE(store->getReceitaFromSQLite(QStringLiteral("P"), QStringLiteral("1")));
        // Asking for an unknown connection returns a record with ID 0 and must not insert one; the
        // byte comparison that follows would show it.
        EXPECT_EQ(store->getOracleConnection(QStringLiteral("PROD"), QStringLiteral("ERP")).ID, 0);
    }
    EXPECT_EQ(readTestFile(file), stored);

    const QDateTime before = nowToTheSecond();
    {
        const auto store = openStore(file);
        TSQLOracleConnection connection;
        connection.logonDatabase = QStringLiteral("PROD");
        connection.schema = QStringLiteral("ERP");
        store->AddOracleConnection(connection);
    }
    RawFile raw(file);
    const Rows config = raw.rows(QStringLiteral("SELECT * FROM ConfigGeral"));
    ASSERT_EQ(config.size(), 1);
    EXPECT_EQ(config[0][0].toLongLong(), 1);
    // The write moved UltimoBoot from 2001 to the present, while UltimoTNS and Question in the
    // same row kept their values.
    EXPECT_GE(QDateTime::fromString(config[0][1].toString(), Qt::ISODate), before);
    EXPECT_EQ(config[0][2].toString(), QStringLiteral("PROD"));
    EXPECT_EQ(config[0][3].toString(), QStringLiteral("q?"));
}

TEST(VoltariSQLite, MissingColumnsAreAddedToAnOldFileAndItsRowsKept)
{
    const QString file = storeFile();
    {
        // Lays down two tables with a few of today's columns and one row each, before any store
        // has seen the file. The remaining tables are absent altogether, so the opening has to
        // create some and extend others.
        RawFile raw(file);
        raw.run(QStringLiteral(
            "CREATE TABLE Receita (ID INTEGER PRIMARY KEY AUTOINCREMENT, produtoID TEXT, "
            "versaoProduto TEXT)"));
        raw.run(QStringLiteral("CREATE TABLE Artefato (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "nome TEXT, fileUri TEXT)"));
        raw.run(QStringLiteral("INSERT INTO Receita (produtoID, versaoProduto) VALUES ('P', '1')"));
        raw.run(QStringLiteral("INSERT INTO Artefato (nome, fileUri) VALUES ('old', 'bin/old')"));
    }
    {
        const auto store = openStore(file);
        TReceitaRestResult newer = receita(QStringLiteral("P"), QStringLiteral("2"),
                                           QStringLiteral("Brevant"), {QStringLiteral("core")});
        ASSERT_TRUE(store->AddReceita(newer));
        const std::optional<TReceitaRestResult> stored =
            store->getReceitaFromSQLite(QStringLiteral("P"), QStringLiteral("2"));
        ASSERT_TRUE(stored);
        EXPECT_EQ(fields(stored->receita), fields(newer.receita));
        EXPECT_EQ(fields(stored->artefatos), fields(newer.artefatos));
        // A recipe an earlier updater stored has neither body nor signature.
        const std::optional<TReceitaRestResult> old =
            store->getReceitaFromSQLite(QStringLiteral("P"), QStringLiteral("1"));
        ASSERT_TRUE(old);
        // The old row has NULL in the added column, and isNull() tells that from a body that was
        // stored empty. The comparison of the signature below makes no such difference, since a
        // null QString equals an empty one.
        EXPECT_TRUE(old->receita.corpo.isNull());
        EXPECT_EQ(old->receita.assinatura, QString());
    }
    RawFile raw(file);
    // Added columns go behind the existing ones, so positions differ from those of a new file:
    // fileUri is third here and fifth there. Code that reads these tables has to find columns by
    // name, not by a fixed position.
    EXPECT_EQ(
        raw.column(QStringLiteral("PRAGMA table_info(Artefato)"), 1),
        (QStringList{QStringLiteral("ID"), QStringLiteral("nome"), QStringLiteral("fileUri"),
                     QStringLiteral("extensao"), QStringLiteral("versao"), QStringLiteral("sha1"),
                     QStringLiteral("filesize"), QStringLiteral("sha256")}));
    EXPECT_EQ(raw.column(QStringLiteral("PRAGMA table_info(Receita)"), 1),
              (QStringList{QStringLiteral("ID"), QStringLiteral("produtoID"),
                           QStringLiteral("versaoProduto"), QStringLiteral("produtoNome"),
                           QStringLiteral("schemaName"), QStringLiteral("versaoBanco"),
                           QStringLiteral("corpo"), QStringLiteral("assinatura")}));
    EXPECT_EQ(raw.column(QStringLiteral("SELECT nome FROM Artefato ORDER BY ID")),
              (QStringList{QStringLiteral("old"), QStringLiteral("core")}));
    EXPECT_EQ(raw.column(QStringLiteral("SELECT versaoProduto FROM Receita ORDER BY ID")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

// The second recipe differs from the first in the letter case of product and version ("P" and "p",
// "1.0a" and "1.0A"), which must count as the same recipe. Its row is updated under the old ID,
// while the three old artefacts and their associations give way to the two new ones.
TEST(VoltariSQLite, ReplacingARecipeKeepsItsRowAndOnlyTheNewArtefacts)
{
    const QString file = storeFile();
    TReceitaRestResult first =
        receita(QStringLiteral("P"), QStringLiteral("1.0a"), QStringLiteral("Brevant"),
                {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    ASSERT_TRUE(openStore(file)->AddReceita(first));
    const QString receitaId = RawFile(file).column(QStringLiteral("SELECT ID FROM Receita")).at(0);

    TReceitaRestResult second =
        receita(QStringLiteral("p"), QStringLiteral("1.0A"), QStringLiteral("Brevant ERP"),
                {QStringLiteral("d"), QStringLiteral("e")});
    ASSERT_TRUE(openStore(file)->AddReceita(second));

    RawFile raw(file);
    EXPECT_EQ(raw.column(QStringLiteral("SELECT ID FROM Receita")), QStringList{receitaId});
    EXPECT_EQ(raw.column(QStringLiteral("SELECT produtoNome FROM Receita")),
              QStringList{QStringLiteral("Brevant ERP")});
    // AddReceita wrote these IDs into the record it was given. They must be the whole of the
    // Artefato table, in list order, with a, b and c gone.
    const QStringList secondIds = {QString::number(second.artefatos[0].ID),
                                   QString::number(second.artefatos[1].ID)};
    EXPECT_EQ(raw.column(QStringLiteral("SELECT ID FROM Artefato ORDER BY ID")), secondIds);
    const Rows associations =
        raw.rows(QStringLiteral("SELECT Source, Dest FROM ArtefatosDaReceita ORDER BY ID"));
    ASSERT_EQ(associations.size(), 2);
    for (qsizetype i = 0; i < associations.size(); ++i) {
        EXPECT_EQ(associations[i][0].toString(), receitaId);
        EXPECT_EQ(associations[i][1].toString(), secondIds[i]);
    }
}

TEST(VoltariSQLite, ARecipeIsFoundInAnyLetterCaseWithItsArtefactsInListOrder)
{
    const auto store = openStore(storeFile());
    // The names are deliberately out of alphabetical order, so a result sorted by name would fail.
    // The mixed case of "7.1.0-Beta" must also come back as stored, not as it was asked for.
    TReceitaRestResult stored =
        receita(QStringLiteral("BREVANT"), QStringLiteral("7.1.0-Beta"), QStringLiteral("Brevant"),
                {QStringLiteral("zeta"), QStringLiteral("alfa"), QStringLiteral("meio")});
    TReceitaRestResult otherVersion = receita(QStringLiteral("BREVANT"), QStringLiteral("7.2"),
                                              QStringLiteral("Brevant"), {QStringLiteral("x")});
    ASSERT_TRUE(store->AddReceita(stored));
    ASSERT_TRUE(store->AddReceita(otherVersion));

    const std::optional<TReceitaRestResult> found =
        store->getReceitaFromSQLite(QStringLiteral("brevant"), QStringLiteral("7.1.0-BETA"));
    ASSERT_TRUE(found);
    EXPECT_EQ(fields(found->receita), fields(stored.receita));
    EXPECT_EQ(fields(found->artefatos), fields(stored.artefatos));
    // Rules out that the comparison above matched merely because the IDs were 0 on both sides.
    EXPECT_NE(stored.artefatos[0].ID, 0);
    EXPECT_TRUE(found->MensagemErroServidor.isEmpty());

    // "7.1" is the beginning of a stored version, and "7.2" exists under another product: a recipe
    // is found by both values in full, not by a prefix or by one of them.
    EXPECT_FALSE(store->getReceitaFromSQLite(QStringLiteral("BREVANT"), QStringLiteral("7.1")));
    EXPECT_FALSE(store->getReceitaFromSQLite(QStringLiteral("OTHER"), QStringLiteral("7.2")));
}

// Both recipes contain an artefact "comun" with the same URI, but each has its own row for it.
// Deleting the first recipe must take its row and leave the other's, so bin/comun.dll stays
// listed.
TEST(VoltariSQLite, ADeletedRecipeTakesItsArtefactsAndNoOtherRecipesRows)
{
    const QString file = storeFile();
    auto store = openStore(file);
    TReceitaRestResult gone =
        receita(QStringLiteral("BREVANT"), QStringLiteral("7.1"), QStringLiteral("Brevant"),
                {QStringLiteral("comun"), QStringLiteral("viejo")});
    TReceitaRestResult kept = receita(QStringLiteral("BREVANT"), QStringLiteral("7.2"),
                                      QStringLiteral("Brevant"), {QStringLiteral("comun")});
    ASSERT_TRUE(store->AddReceita(gone));
    ASSERT_TRUE(store->AddReceita(kept));
    // Three artefact rows give two URIs, because the shared one is listed once. The list is sorted
    // since the test expects no particular order from the store.
    QStringList listed = store->getArtefatoFileUris();
    listed.sort();
    EXPECT_EQ(listed,
              (QStringList{QStringLiteral("bin/comun.dll"), QStringLiteral("bin/viejo.dll")}));

    const QList<TSQLReceita> stored = store->getReceitas();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(fields(stored), fields(QList<TSQLReceita>{gone.receita, kept.receita}));
    EXPECT_TRUE(store->DeleteReceita(stored[0]));
    // The row is already gone, and the result tells the caller that nothing was deleted.
    EXPECT_FALSE(store->DeleteReceita(stored[0]));

    EXPECT_EQ(fields(store->getReceitas()), fields(QList<TSQLReceita>{kept.receita}));
    EXPECT_EQ(store->getArtefatoFileUris(), QStringList{QStringLiteral("bin/comun.dll")});
    store.reset();
    RawFile raw(file);
    EXPECT_EQ(raw.column(QStringLiteral("SELECT ID FROM Artefato")),
              QStringList{QString::number(kept.artefatos[0].ID)});
    EXPECT_EQ(raw.column(QStringLiteral("SELECT Dest FROM ArtefatosDaReceita")),
              QStringList{QString::number(kept.artefatos[0].ID)});
}

TEST(VoltariSQLite, AFailedReplacementKeepsThePreviousRecipeWhole)
{
    const QString file = storeFile();
    TReceitaRestResult previous =
        receita(QStringLiteral("P"), QStringLiteral("1"), QStringLiteral("Brevant"),
                {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    ASSERT_TRUE(openStore(file)->AddReceita(previous));
    {
        // A trigger is part of the file's schema, so it outlives this connection and acts on the
        // store's own inserts.
        RawFile raw(file);
        // Fails the replacement after the old artefacts left and the first new one went in.
        raw.run(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Artefato "
                               "WHEN NEW.nome = 'second' BEGIN SELECT RAISE(ABORT, 'refused'); "
                               "END"));
    }

    const auto store = openStore(file);
    TReceitaRestResult replacement =
        receita(QStringLiteral("P"), QStringLiteral("1"), QStringLiteral("Changed"),
                {QStringLiteral("first"), QStringLiteral("second")});
    // The failure is reported by the result, not by an exception. The record passed in keeps ID 0
    // even for "first", whose insert had succeeded, because that row was rolled back with the
    // rest.
    EXPECT_FALSE(store->AddReceita(replacement));
    EXPECT_EQ(replacement.artefatos[0].ID, 0);

    const std::optional<TReceitaRestResult> kept =
        store->getReceitaFromSQLite(QStringLiteral("P"), QStringLiteral("1"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(fields(kept->receita), fields(previous.receita));
    EXPECT_EQ(fields(kept->artefatos), fields(previous.artefatos));
}

TEST(VoltariSQLite, HostConfigurationDefaultsAndRoundTrip)
{
    // The address comes from this variable when no connection is stored for the database and
    // schema, so it has to be set before the first lookup.
    qputenv("VOLTARI_DEFAULT_SERVER", "http://127.0.0.2");
    const QString file = storeFile();
    const auto store = openStore(file);

    TSQLOracleConnection connection =
        store->getOracleConnection(QStringLiteral("PROD"), QStringLiteral("ERP01"));
    TSQLOracleConnection expected;
    expected.logonDatabase = QStringLiteral("PROD");
    expected.schema = QStringLiteral("ERP01");
    expected.ip = QStringLiteral("http://127.0.0.2");
    expected.porta = 8180;
    expected.TipoConfiguracao = TTipoConfiguracao::tpManual;
    EXPECT_EQ(fields(connection), fields(expected));

    connection.ip = QStringLiteral("10.0.0.9");
    connection.porta = 9090;
    store->AddOracleConnection(connection);
    EXPECT_NE(connection.ID, 0);
    // Storing a connection also writes a setting of the current user: tpManual leaves "SI" here,
    // and tpTNS leaves "NO" further down.
    EXPECT_EQ(userValue("UtilizarUrlDoTNS"), QStringLiteral("SI"));
    EXPECT_EQ(fields(store->getOracleConnection(QStringLiteral("PROD"), QStringLiteral("ERP01"))),
              fields(connection));

    connection.TipoConfiguracao = TTipoConfiguracao::tpTNS;
    const qint64 firstId = connection.ID;
    // The connection now carries its row's ID, so adding it again changes that row. The lookup
    // that follows returns the new type under the same ID.
    store->AddOracleConnection(connection);
    EXPECT_EQ(connection.ID, firstId);
    EXPECT_EQ(userValue("UtilizarUrlDoTNS"), QStringLiteral("NO"));
    EXPECT_EQ(fields(store->getOracleConnection(QStringLiteral("PROD"), QStringLiteral("ERP01"))),
              fields(connection));
    EXPECT_EQ(store->getOracleConnection(QStringLiteral("PROD"), QStringLiteral("ERP02")).ID, 0);
}

// Follows one record through its life: Update fails before the record is stored, works after Add
// has set its ID, and fails again once it is deleted. A second Delete fails too, so the result
// tells whether a row was there.
TEST(VoltariSQLite, RecordOperationsReportRowsThatAreNotThere)
{
    const auto store = openStore(storeFile());
    TSQLOracleConnection connection;
    connection.logonDatabase = QStringLiteral("PROD");
    EXPECT_FALSE(store->Update(connection));

    const qint64 id = store->Add(connection);
    EXPECT_NE(id, 0);
    EXPECT_EQ(connection.ID, id);
    connection.schema = QStringLiteral("ERP01");
    EXPECT_TRUE(store->Update(connection));
    EXPECT_EQ(store->getOracleConnection(QStringLiteral("PROD"), QStringLiteral("ERP01")).ID, id);

    EXPECT_TRUE(store->Delete(connection));
    EXPECT_FALSE(store->Delete(connection));
    EXPECT_FALSE(store->Update(connection));
}

// Programs of several users keep the store open side by side: each reads what the others
// committed, and none waits for another's open store, nor for a reader in mid-transaction.
TEST(VoltariSQLite, StoresOfSeveralProgramsReadAndWriteSideBySide)
{
    const QString file = storeFile();
    const auto first = storeThatWrote(file);
    RawFile reader(file);
    // BEGIN by itself takes no snapshot in SQLite; the first SELECT does. The query that follows
    // is therefore what fixes the reader's view at one recipe.
    reader.run(QStringLiteral("BEGIN"));
    EXPECT_EQ(reader.rows(QStringLiteral("SELECT * FROM Receita")).size(), 1);

    QElapsedTimer waited;
    waited.start();
    // The third argument is how long the store waits for a lock. The clock covers opening, reading
    // and writing, so a total below 100 ms shows that none of them sat out the wait.
    TVoltariSQLite second(nullptr, file, 100ms);
    EXPECT_TRUE(second.getReceitaFromSQLite(QStringLiteral("P"), QStringLiteral("1")));
    TReceitaRestResult other = receita(QStringLiteral("P"), QStringLiteral("2"),
                                       QStringLiteral("Brevant"), {QStringLiteral("b")});
    EXPECT_TRUE(second.AddReceita(other));
    EXPECT_LT(waited.elapsed(), 100);

    // The first store has been open throughout and still sees what the second committed, without
    // being reopened.
    EXPECT_TRUE(first->getReceitaFromSQLite(QStringLiteral("P"), QStringLiteral("2")));
    // The reader's transaction keeps the view it began with.
    EXPECT_EQ(reader.rows(QStringLiteral("SELECT * FROM Receita")).size(), 1);
    reader.run(QStringLiteral("COMMIT"));
    EXPECT_EQ(reader.rows(QStringLiteral("SELECT * FROM Receita")).size(), 2);
    EXPECT_EQ(reader.rows(QStringLiteral("PRAGMA journal_mode")).value(0).value(0).toString(),
              QStringLiteral("wal"));
}

// Everything beside the store in its folder, apart from the store itself.
QStringList besideTheStore(const QString& file)
{
    // While a store is open its log and index are listed too, so callers close their connections
    // first. Hidden files are included so that nothing left behind goes unnoticed.
    QStringList names = QFileInfo(file).dir().entryList(QDir::Files | QDir::Hidden, QDir::Name);
    names.removeAll(QFileInfo(file).fileName());
    return names;
}

// Random bytes, as a file that never was a database holds.
QByteArray garbage(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The fixed seed gives the same bytes on every run. The range is filled in 4-byte words, so
    // `size` has to be a multiple of 4: 8192 bytes are 2048 words and 1024 are 256.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()),
                                  size / static_cast<qsizetype>(sizeof(quint32)));
    return bytes;
}

// One way to damage a store. The function gets the path because it may first build a working store
// there; the test then writes the returned bytes over it.
struct DamageCase {
    const char* name;
    // The bytes of the damaged store file.
    std::function<QByteArray(const QString& file)> damage;
};

// Carries no state of its own; it exists to run the test below once per DamageCase.
class DamagedStore : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedStore, IsSetAsideUnderANameOfItsOwnAndAFreshStoreTakesItsPlace)
{
    const QString file = storeFile();
    const QByteArray damaged = GetParam().damage(file);
    writeTestFile(file, damaged);

    // Has to be in place before the store opens, because the message about the damaged file is
    // shown during the opening.
    const SplashRecorder splash;
    std::unique_ptr<TVoltariSQLite> store;
    ASSERT_NO_THROW(store = openStore(file));
    TReceitaRestResult recipe = receita(QStringLiteral("P"), QStringLiteral("1"),
                                        QStringLiteral("Brevant"), {QStringLiteral("a")});
    EXPECT_TRUE(store->AddReceita(recipe));
    EXPECT_TRUE(store->getReceitaFromSQLite(QStringLiteral("P"), QStringLiteral("1")));
    // Closing removes the log and index of the new store, so that the file set aside is the one
    // thing left beside it.
    store.reset();

    const QStringList beside = besideTheStore(file);
    ASSERT_EQ(beside.size(), 1) << beside.join(u' ').toStdString();
    const QString aside = beside.first();
    // The suffix has the form of a date and a time, eight digits and six, as in
    // Voltari.db3.damaged-20240131-235959.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Voltari\\.db3\\.damaged-\\d{8}-\\d{6}$"))
                    .match(aside)
                    .hasMatch())
        << aside.toStdString();
    const QString folder = QFileInfo(file).path() + u'/';
    // The damaged file is kept byte for byte, so whatever it still holds can be recovered.
    EXPECT_EQ(readTestFile(folder + aside), damaged);
    EXPECT_EQ(splash.textsStartingWith(QStringLiteral("base local")),
              QStringList{QStringLiteral("base local dañada: apartada como ") + aside +
                          QStringLiteral("; se crea una nueva")});
}

// A store that held a recipe, with the page that lists its tables overwritten.
QByteArray storeWithItsSchemaPageOverwritten(const QString& file)
{
    {
        // The block closes the store before the file is read. While it is open, the recipe may
        // still be in the log and missing from the main file.
        auto store = openStore(file);
        TReceitaRestResult recipe = receita(QStringLiteral("P"), QStringLiteral("1"),
                                            QStringLiteral("Brevant"), {QStringLiteral("a")});
        store->AddReceita(recipe);
    }
    QByteArray bytes = readTestFile(file);
    // As many bytes go out as come in, 100 to 1123, so the file keeps its length and the damage
    // lies in the content alone.
    const QByteArray noise = garbage(1024);
    // The database header (100 bytes) stays, so SQLite takes the file for one of its own.
    bytes.replace(100, noise.size(), noise);
    return bytes;
}

// The last argument names each test after its case. GoogleTest requires these names to be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedStore,
    testing::Values(DamageCase{"NotADatabase",
                               [](const QString&) {
                                   return garbage(8192);
                               }},
                    DamageCase{"Malformed", storeWithItsSchemaPageOverwritten}),
    [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

// A situation in which the store is sound but cannot be used. The hold is a shared_ptr<void> so
// that a connection and an UnreadableFile fit the same field; the pointer still runs the right
// destructor when it goes.
struct HoldCase {
    const char* name;
    // Another program's hold on the existing store; it ends when the object goes.
    std::function<std::shared_ptr<void>(const QString& file)> hold;
    // Whether the store is taken as held by another program, rather than failing otherwise.
    bool inUse;
};

// A connection of another program that runs `statements` on the store and keeps what they took.
std::shared_ptr<void> otherConnection(const QString& file, const QStringList& statements)
{
    // The connection stays open for as long as the returned pointer lives. When it goes, an
    // unfinished transaction is rolled back, so the case that deletes artefacts does not change
    // the store.
    auto raw = std::make_shared<RawFile>(file);
    for (const QString& statement : statements) {
        raw->run(statement);
    }
    return raw;
}

class StoreThatCannotBeUsed : public testing::TestWithParam<HoldCase> {};

// Being busy or unreadable must not be mistaken for damage: the store would then be moved away and
// its recipes lost. So the attempt has to fail in time, show no splash text and leave the file as
// it was, with its recipe readable once the hold ends.
TEST_P(StoreThatCannotBeUsed, FailsWithinItsWaitAndIsNeverSetAside)
{
    const QString file = storeFile();
    storeThatWrote(file);
    const QByteArray before = readTestFile(file);
    {
        const std::shared_ptr<void> hold = GetParam().hold(file);
        const SplashRecorder splash;
        QElapsedTimer waited;
        waited.start();
        // The exception may come from the opening or from the write, depending on the hold. In WAL
        // mode a writer's lock still admits readers, whereas an exclusive holder shuts out both.
        try {
            TVoltariSQLite store(nullptr, file, 500ms);
            TSQLOracleConnection connection;
            connection.logonDatabase = QStringLiteral("PROD");
            store.AddOracleConnection(connection);
            ADD_FAILURE() << "the store was written";
        } catch (const ELocalStoreInUse& error) {
            EXPECT_TRUE(GetParam().inUse) << error.what();
            EXPECT_EQ(QString::fromUtf8(error.what()),
                      QStringLiteral("La base local \"") + QDir::toNativeSeparators(file) +
                          QStringLiteral("\" está en uso por otro programa. Ciérrelo y vuelva a "
                                         "intentarlo."));
        } catch (const std::runtime_error& error) {
            EXPECT_FALSE(GetParam().inUse) << error.what();
        }
        // Far above the wait of 500 ms, to leave room for more than one wait and a slow machine,
        // yet low enough to catch an endless retry.
        EXPECT_LT(waited.elapsed(), 5000);
        EXPECT_EQ(splash.lines, QStringList());
    }
    // Checked after the hold has ended, so that the other connection's log files are gone and any
    // name left over would be a store set aside.
    EXPECT_EQ(besideTheStore(file), QStringList());
    EXPECT_EQ(readTestFile(file), before);
    EXPECT_TRUE(openStore(file)->getReceitaFromSQLite(QStringLiteral("P"), QStringLiteral("1")));
}

// Another program in the middle of a write, one that keeps the whole file to itself (as the
// updaters before the write-ahead log did), and a file that cannot be read at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreThatCannotBeUsed,
    testing::Values(
        HoldCase{"AnExclusiveTransaction",
                 [](const QString& file) {
                     return otherConnection(file, {QStringLiteral("BEGIN EXCLUSIVE")});
                 },
                 true},
        HoldCase{"AWriteInProgress",
                 [](const QString& file) {
                     return otherConnection(file, {QStringLiteral("BEGIN IMMEDIATE"),
                                                   QStringLiteral("DELETE FROM Artefato")});
                 },
                 true},
        HoldCase{"AnExclusiveHolder",
                 [](const QString& file) {
                     // The locking mode by itself locks nothing; it makes the connection keep the
                     // locks it takes next. The empty transaction takes them, and after COMMIT
                     // they stay until the connection closes.
                     return otherConnection(file, {QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"),
                                                   QStringLiteral("BEGIN EXCLUSIVE"),
                                                   QStringLiteral("COMMIT")});
                 },
                 true},
        HoldCase{"Unreadable",
                 [](const QString& file) {
                     return std::shared_ptr<void>(std::make_shared<UnreadableFile>(file));
                 },
                 false}),
    [](const testing::TestParamInfo<HoldCase>& info) { return info.param.name; });

// A folder below the installation's root and whether a store may open there. The folder is created
// in either case, so a refusal comes from its name and not from its absence.
struct LocationCase {
    const char* name;
    QString folder;
    bool accepted;
};

class StoreLocation : public testing::TestWithParam<LocationCase> {};

TEST_P(StoreLocation, OnlyABootSharedFolderHoldsTheStore)
{
    const QString file = storeFileIn(GetParam().folder);
    if (GetParam().accepted) {
        EXPECT_NO_THROW(openStore(file));
        EXPECT_TRUE(QFileInfo::exists(file));
        return;
    }
    try {
        // Must throw; the message is compared in full, with the separators of the platform in the
        // folder and the path as it was passed in.
        openStore(file);
        ADD_FAILURE() << "a store opened outside boot/shared";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(QString::fromStdString(error.what()),
                  QStringLiteral("ERRORR, Tentativa de boot do SQLite de fora do \"") +
                      QDir::toNativeSeparators(QStringLiteral("/boot/shared")) +
                      QStringLiteral("\" :.") + file);
    }
    // The location is checked before SQLite touches the path, so a refused store leaves no empty
    // file behind.
    EXPECT_FALSE(QFileInfo::exists(file));
}

// The two folder names must follow each other as whole names, in any letter case, with deeper
// folders allowed. "app/reboot/shared" is the telling case: it contains the text "boot/shared", so
// a search without the leading separator would accept it.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreLocation,
    testing::Values(LocationCase{"BootShared", QStringLiteral("app/boot/shared"), true},
                    LocationCase{"OtherLetterCase", QStringLiteral("app/Boot/SHARED"), true},
                    LocationCase{"BelowBootShared", QStringLiteral("app/boot/shared/old"), true},
                    LocationCase{"DataFolder", QStringLiteral("app/data"), false},
                    LocationCase{"SharedWithoutBoot", QStringLiteral("app/shared"), false},
                    LocationCase{"LongerFolderName", QStringLiteral("app/reboot/shared"), false},
                    LocationCase{"BootOnly", QStringLiteral("app/boot"), false}),
    [](const testing::TestParamInfo<LocationCase>& info) { return info.param.name; });

} // namespace
