#include "VoltariSQLite.h"

#include "records/DTPRegistry.h"
#include "records/SplashWindow.h"
#include "records/VoltariSettings.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <vector>

namespace {

// Decides only the SQL type a column is declared with; values are converted by the column's own
// read and write functions.
enum class ColumnType { Text, Integer, DateTime, Bytes };

// Ties one field of a record to one column: read gives the value to bind, write puts a fetched
// value into the record. Insert, update and select go through these two and so need not know any
// field by name.
template <typename Record> struct Column {
    QString name;
    ColumnType type;
    std::function<QVariant(const Record&)> read;
    std::function<void(Record&, const QVariant&)> write;
};

// A column added to the list also reaches stores that exist already, through
// createMissingTableOrColumns. A renamed one counts as new: the old column stays behind with its
// values.
template <typename Record> struct Table {
    QString name;
    // In the order of the record's fields, after ID.
    std::vector<Column<Record>> columns;
};

// The lambdas hold the member pointer by value, so they stay valid as long as the table. A NULL,
// as in rows older than the column, reads back as an empty string.
template <typename Record> Column<Record> textColumn(const char* name, QString Record::*field)
{
    return {QString::fromLatin1(name), ColumnType::Text,
            [field](const Record& record) { return QVariant(record.*field); },
            [field](Record& record, const QVariant& value) {
                record.*field = value.toString();
            }};
}

// Bytes kept exactly as they are, whatever their encoding.
template <typename Record> Column<Record> bytesColumn(const char* name, QByteArray Record::*field)
{
    return {QString::fromLatin1(name), ColumnType::Bytes,
            [field](const Record& record) { return QVariant(record.*field); },
            [field](Record& record, const QVariant& value) {
                record.*field = value.toByteArray();
            }};
}

// Widened to 64 bits for the store and cast back to the field's own type on reading; NULL reads
// back as 0.
template <typename Record, std::integral Integer>
Column<Record> integerColumn(const char* name, Integer Record::*field)
{
    return {QString::fromLatin1(name), ColumnType::Integer,
            [field](const Record& record) { return QVariant(qlonglong(record.*field)); },
            [field](Record& record, const QVariant& value) {
                record.*field = static_cast<Integer>(value.toLongLong());
            }};
}

// ISO 8601 date and time; a time never set is stored as NULL.
template <typename Record> Column<Record> dateTimeColumn(const char* name, QDateTime Record::*field)
{
    return {QString::fromLatin1(name), ColumnType::DateTime,
            [field](const Record& record) {
                const QDateTime& moment = record.*field;
                // Qt::ISODate writes no fraction of a second, so a time comes back cut to the
                // whole second.
                return moment.isValid() ? QVariant(moment.toString(Qt::ISODate))
                                        : QVariant(QMetaType::fromType<QString>());
            },
            [field](Record& record, const QVariant& value) {
                // NULL turns into an empty string, which does not parse: an unset time comes back
                // as invalid as it went in.
                record.*field = QDateTime::fromString(value.toString(), Qt::ISODate);
            }};
}

// An enumeration is stored as its ordinal.
Column<TSQLOracleConnection> tipoConfiguracaoColumn()
{
    return {QStringLiteral("TipoConfiguracao"), ColumnType::Integer,
            [](const TSQLOracleConnection& record) {
                // Existing stores hold these numbers, so the values of TTipoConfiguracao must keep
                // theirs.
                return QVariant(static_cast<int>(record.TipoConfiguracao));
            },
            [](TSQLOracleConnection& record, const QVariant& value) {
                record.TipoConfiguracao = static_cast<TTipoConfiguracao>(value.toInt());
            }};
}

// Has no general body, so a record type without a specialisation below fails to build instead of
// getting an empty table.
template <typename Record> const Table<Record>& tableOf();

template <> const Table<TSQLOracleConnection>& tableOf()
{
    using R = TSQLOracleConnection;
    // Built at the first call and shared from then on; the language guarantees that a local static
    // is initialised once, even with several threads.
    static const Table<R> table{QStringLiteral("OracleConnection"),
                                {textColumn("logonDatabase", &R::logonDatabase),
                                 textColumn("schema", &R::schema), textColumn("ip", &R::ip),
                                 integerColumn("porta", &R::porta), tipoConfiguracaoColumn()}};
    return table;
}

template <> const Table<TSQLConfigGeral>& tableOf()
{
    using R = TSQLConfigGeral;
    // UpdateUltimoBoot reads and writes the row with ID 1 of this table.
    static const Table<R> table{QStringLiteral("ConfigGeral"),
                                {dateTimeColumn("UltimoBoot", &R::UltimoBoot),
                                 textColumn("UltimoTNS", &R::UltimoTNS),
                                 textColumn("Question", &R::Question)}};
    return table;
}

template <> const Table<TSQLArtefato>& tableOf()
{
    using R = TSQLArtefato;
    static const Table<R> table{QStringLiteral("Artefato"),
                                {textColumn("nome", &R::nome), textColumn("extensao", &R::extensao),
                                 textColumn("versao", &R::versao),
                                 textColumn("fileUri", &R::fileUri), textColumn("sha1", &R::sha1),
                                 integerColumn("filesize", &R::filesize),
                                 textColumn("sha256", &R::sha256)}};
    return table;
}

template <> const Table<TSQLReceita>& tableOf()
{
    using R = TSQLReceita;
    // A signature holds for exact bytes, so corpo is kept as a BLOB: as text, a change of encoding
    // could make a good recipe fail its check.
    static const Table<R> table{
        QStringLiteral("Receita"),
        {textColumn("produtoID", &R::produtoID), textColumn("produtoNome", &R::produtoNome),
         textColumn("versaoProduto", &R::versaoProduto), textColumn("schemaName", &R::schemaName),
         textColumn("versaoBanco", &R::versaoBanco), bytesColumn("corpo", &R::corpo),
         textColumn("assinatura", &R::assinatura)}};
    return table;
}

template <> const Table<TSQLArtefatosDaReceita>& tableOf()
{
    using R = TSQLArtefatosDaReceita;
    // Source holds the ID of a recipe and Dest that of an artefact. No foreign key is declared, so
    // SQLite removes nothing along with a recipe; deleteArtefatosOf does it.
    static const Table<R> table{QStringLiteral("ArtefatosDaReceita"),
                                {integerColumn("Source", &R::Source),
                                 integerColumn("Dest", &R::Dest),
                                 dateTimeColumn("AssociationTime", &R::AssociationTime)}};
    return table;
}

// The quotes make a name an identifier even where it is also an SQL keyword. Quotes inside the
// name are not doubled, so this is for the fixed table and column names only.
QString quoted(const QString& identifier)
{
    return u'"' + identifier + u'"';
}

// Counts only when a column is made: a changed type here leaves the columns of existing stores as
// they are.
QString sqlType(ColumnType type)
{
    // Text compares without regard to letter case, so look-ups by product, version, database
    // and schema do too.
    switch (type) {
    case ColumnType::Integer:
        return QStringLiteral("INTEGER");
    case ColumnType::Bytes:
        return QStringLiteral("BLOB");
    case ColumnType::Text:
    // Stored as ISO 8601 text, so it shares the type of text.
    case ColumnType::DateTime:
        break;
    }
    // NOCASE folds the 26 ASCII letters only: "abc" finds "ABC", but "ã" does not find "Ã".
    return QStringLiteral("TEXT COLLATE NOCASE");
}

// SQLite's primary result codes (the low byte of an extended one) that say who holds the file
// and whether it is a database at all.
enum class SQLiteCode { Busy = 5, Locked = 6, Corrupt = 11, NotADatabase = 26 };

// The mask brings an extended code back to its primary one: 261 (busy while recovering) & 0xff is
// 5, Busy. An error whose code is no number matches nothing.
bool hasCode(const QSqlError& error, std::initializer_list<SQLiteCode> codes)
{
    bool isNumber = false;
    const int primary = error.nativeErrorCode().toInt(&isNumber) & 0xff;
    return isNumber && std::any_of(codes.begin(), codes.end(), [primary](SQLiteCode code) {
               return primary == static_cast<int>(code);
           });
}

// SQLite found the file not to be a database, or a database whose pages do not hold together.
class EStoreDamaged final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that is locked, unreadable or on a full disk is never taken for a damaged one: only
// SQLite's own verdict on the bytes counts.
[[noreturn]] void raiseStoreError(const QSqlError& error, const QString& fileName)
{
    if (hasCode(error, {SQLiteCode::Busy, SQLiteCode::Locked})) {
        throw ELocalStoreInUse((QStringLiteral("La base local \"") +
                                QDir::toNativeSeparators(fileName) +
                                QStringLiteral("\" está en uso por otro programa. Ciérrelo y "
                                               "vuelva a intentarlo."))
                                   .toStdString());
    }
    if (hasCode(error, {SQLiteCode::Corrupt, SQLiteCode::NotADatabase})) {
        // The constructor answers this type with a new store. Raised by later work, it is handled
        // like any other runtime_error.
        throw EStoreDamaged(error.text().toStdString());
    }
    throw std::runtime_error(error.text().toStdString());
}

// Moves a damaged store out of the way under a name of its own; an earlier one of the same
// second keeps its name.
QString setAside(const QString& fileName)
{
    const QString stem = fileName + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stem;
    for (int n = 2; QFileInfo::exists(aside); ++n) {
        aside = stem + u'-' + QString::number(n);
    }
    QFile file(fileName);
    if (!file.rename(aside)) {
        throw ELocalStoreUnusable(
            (QStringLiteral("La base local \"") + QDir::toNativeSeparators(fileName) +
             QStringLiteral("\" está dañada y no se puede apartar: ") + file.errorString())
                .toStdString());
    }
    return aside;
}

std::runtime_error outsideBootSharedError(const QString& fileName)
{
    const QString folder = QDir::toNativeSeparators(QStringLiteral("/boot/shared"));
    return std::runtime_error((QStringLiteral("ERRORR, Tentativa de boot do SQLite de fora do \"") +
                               folder + QStringLiteral("\" :.") + fileName)
                                  .toStdString());
}

// The store belongs to the updater in boot/shared; anywhere else it would be a stray copy.
const QString& fileInBootShared(const QString& fileName)
{
    const QString nativeName = QDir::toNativeSeparators(fileName);
    // Keeps the closing separator, so a file directly in the folder matches:
    // "/opt/erp/boot/shared/a.db" gives "/opt/erp/boot/shared/". A bare file name gives an empty
    // folder and is refused.
    const QString folder = nativeName.left(nativeName.lastIndexOf(QDir::separator()) + 1);
    if (!folder.contains(QDir::toNativeSeparators(QStringLiteral("/boot/shared/")),
                         Qt::CaseInsensitive)) {
        throw outsideBootSharedError(fileName);
    }
    // The argument itself, not a copy: the caller's string must outlive the reference.
    return fileName;
}

QString uniqueConnectionName()
{
    // Qt registers connections by name, and adding one under a name in use replaces the earlier
    // one. The atomic counter keeps names apart across threads as well.
    static std::atomic<quint64> counter{0};
    return QStringLiteral("voltari-store-%1").arg(++counter);
}

} // namespace

// Registers a connection of its own with Qt and opens the file. NewOnly makes the file only when
// there is none, so an existing store keeps its contents.
TVoltariSQLite::Connection::Connection(const QString& fileName, std::chrono::milliseconds busyWait)
    : fName(uniqueConnectionName())
    , fDatabase(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), fName))
{
    // SQLite makes a new database 0644 whatever the file creation mask, and its journals take
    // the database's mode. Made here first, empty (SQLite's new database), the store takes the
    // mask like the updater's other files: in an installation a group shares, writable by all.
    QFile(fileName).open(QIODevice::WriteOnly | QIODevice::NewOnly);
    // Name and options have to be set before open, which is when Qt uses them.
    fDatabase.setDatabaseName(fileName);
    // A file another program holds is waited for a moment, never without end.
    fDatabase.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyWait.count()));
    if (!fDatabase.open()) {
        raiseStoreError(fDatabase.lastError(), fileName);
    }
}

// Queries made on the connection must be gone by now, as they too keep it in use.
TVoltariSQLite::Connection::~Connection()
{
    fDatabase.close();
    // Qt removes a connection only when no handle to it is left.
    fDatabase = QSqlDatabase();
    QSqlDatabase::removeDatabase(fName);
}

TVoltariSQLite::TVoltariSQLite(QObject* owner, const QString& aDBFileName,
                               std::chrono::milliseconds busyWait)
    : QObject(owner)
{
    const QString& fileName = fileInBootShared(aDBFileName);
    try {
        try {
            open(fileName, busyWait);
        } catch (const EStoreDamaged&) {
            // The store is a cache of recipes and a few settings: the run goes on with a new
            // one, and the damaged file stays for whoever wants to look at it.
            fServer.reset();
            const QString aside = setAside(fileName);
            TfSplashWindow::ShowSplash(QStringLiteral("base local dañada: apartada como %1; se "
                                                      "crea una nueva")
                                           .arg(QFileInfo(aside).fileName()),
                                       true, 0, 0);
            open(fileName, busyWait);
        }
    } catch (const ELocalStoreInUse&) {
        throw;
    } catch (const ELocalStoreUnusable&) {
        throw;
    } catch (const std::runtime_error& error) {
        throw ELocalStoreUnusable(
            (QStringLiteral("No se puede abrir la base local \"") +
             QDir::toNativeSeparators(fileName) +
             QStringLiteral("\": compruebe que es un archivo que este usuario puede leer y "
                            "escribir, y que el disco tiene espacio. Detalle: ") +
             QString::fromUtf8(error.what()))
                .toStdString());
    }
}

TVoltariSQLite::~TVoltariSQLite() = default;

void TVoltariSQLite::open(const QString& fileName, std::chrono::milliseconds busyWait)
{
    fServer.emplace(fileName, busyWait);
    // Readers never wait for a writer and one writer at a time holds the file only for its
    // transaction, so the users of one installation share the store. Each transaction reaches
    // the log on the disk before it counts: a power cut may lose the last one, never the store.
    // Turning a new store to the log needs it to itself for a moment, and SQLite answers a
    // program that opens it meanwhile at once, without its busy wait: the wait is made here.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        try {
            execute(QStringLiteral("PRAGMA journal_mode=WAL"));
            break;
        } catch (const ELocalStoreInUse&) {
            if (waited.elapsed() >= busyWait.count()) {
                throw;
            }
            QThread::msleep(10);
        }
    }
    execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
    // An open that only reads writes nothing.
    if (!tablesUpToDate()) {
        inTransaction([this] {
            createMissingTablesAndColumns();
            UpdateUltimoBoot();
        });
    }
}

// The brackets are statements of their own: QSqlDatabase::transaction() and commit() drop
// SQLite's result code, which tells a file held by another program from a damaged one.
void TVoltariSQLite::StartTransaction()
{
    // Every transaction writes: the write lock is taken (or waited for) at its start, so that no
    // read in it can be overtaken by another writer's commit, which SQLite would refuse at the
    // first write without waiting.
    execute(QStringLiteral("BEGIN IMMEDIATE"));
}

void TVoltariSQLite::Commit()
{
    execute(QStringLiteral("COMMIT"));
}

void TVoltariSQLite::Rollback()
{
    // Not through execute: another exception is already on its way, and a failing ROLLBACK, as
    // when SQLite has rolled back by itself, must not take its place.
    QSqlQuery(fServer->database()).exec(QStringLiteral("ROLLBACK"));
}

void TVoltariSQLite::inTransaction(const std::function<void()>& work)
{
    if (fTransactionDepth > 0) {
        ++fTransactionDepth;
        try {
            work();
        } catch (...) {
            --fTransactionDepth;
            throw;
        }
        --fTransactionDepth;
        return;
    }
    StartTransaction();
    fTransactionDepth = 1;
    try {
        work();
        fTransactionDepth = 0;
        Commit();
    } catch (...) {
        fTransactionDepth = 0;
        Rollback();
        throw;
    }
}

// Binds the values to the ? marks in their order and runs the statement. The query returned stands
// before its first row, so callers begin with next.
QSqlQuery TVoltariSQLite::execute(const QString& statement, const QVariantList& values)
{
    QSqlQuery query(fServer->database());
    // Preparing already makes SQLite read the schema, so a locked or damaged file can fail here as
    // well as in exec.
    if (!query.prepare(statement)) {
        raiseStoreError(query.lastError(), fServer->database().databaseName());
    }
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        raiseStoreError(query.lastError(), fServer->database().databaseName());
    }
    return query;
}

void TVoltariSQLite::createMissingTablesAndColumns()
{
    createMissingTableOrColumns<TSQLOracleConnection>();
    createMissingTableOrColumns<TSQLConfigGeral>();
    createMissingTableOrColumns<TSQLArtefato>();
    createMissingTableOrColumns<TSQLReceita>();
    createMissingTableOrColumns<TSQLArtefatosDaReceita>();
}

bool TVoltariSQLite::tablesUpToDate()
{
    return tableUpToDate<TSQLOracleConnection>() && tableUpToDate<TSQLConfigGeral>() &&
           tableUpToDate<TSQLArtefato>() && tableUpToDate<TSQLReceita>() &&
           tableUpToDate<TSQLArtefatosDaReceita>();
}

template <StoredRecord Record> QStringList TVoltariSQLite::columnsOf()
{
    QSqlQuery info =
        execute(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(tableOf<Record>().name)));
    QStringList existing;
    while (info.next()) {
        existing.append(info.value(1).toString());
    }
    return existing;
}

template <StoredRecord Record> bool TVoltariSQLite::tableUpToDate()
{
    const QStringList existing = columnsOf<Record>();
    const auto& columns = tableOf<Record>().columns;
    return std::all_of(columns.begin(), columns.end(), [&](const Column<Record>& column) {
        return existing.contains(column.name, Qt::CaseInsensitive);
    });
}

template <StoredRecord Record> void TVoltariSQLite::createMissingTableOrColumns()
{
    const Table<Record>& table = tableOf<Record>();
    const QStringList existing = columnsOf<Record>();
    if (existing.isEmpty()) {
        QStringList definitions{QStringLiteral("ID INTEGER PRIMARY KEY AUTOINCREMENT")};
        for (const Column<Record>& column : table.columns) {
            definitions.append(quoted(column.name) + u' ' + sqlType(column.type));
        }
        execute(QStringLiteral("CREATE TABLE %1 (%2)")
                    .arg(quoted(table.name), definitions.join(QStringLiteral(", "))));
        return;
    }
    for (const Column<Record>& column : table.columns) {
        if (!existing.contains(column.name, Qt::CaseInsensitive)) {
            execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                        .arg(quoted(table.name), quoted(column.name), sqlType(column.type)));
        }
    }
}

// Reads the row first, because Save writes every column and would otherwise blank the other
// settings. With no row yet, Save inserts one, and the first row of a new table gets ID 1, the one
// looked for next time.
void TVoltariSQLite::UpdateUltimoBoot()
{
    const QList<TSQLConfigGeral> rows =
        select<TSQLConfigGeral>(QStringLiteral("ID = ?"), {qlonglong(1)});
    TSQLConfigGeral config = rows.isEmpty() ? TSQLConfigGeral{} : rows.first();
    config.UltimoBoot = QDateTime::currentDateTime();
    Save(config);
}

// Reads whole records, oldest ID first. The condition becomes part of the statement's text, so it
// must be a fixed one, with anything variable passed in values.
template <StoredRecord Record>
QList<Record> TVoltariSQLite::select(const QString& condition, const QVariantList& values)
{
    const Table<Record>& table = tableOf<Record>();
    QStringList names{QStringLiteral("ID")};
    for (const Column<Record>& column : table.columns) {
        names.append(quoted(column.name));
    }
    QSqlQuery query =
        execute(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY ID")
                    .arg(names.join(QStringLiteral(", ")), quoted(table.name), condition),
                values);
    QList<Record> records;
    while (query.next()) {
        Record record;
        record.ID = query.value(0).toLongLong();
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            // The ID takes place 0 of the row, so column i stands at place i + 1.
            table.columns[i].write(record, query.value(static_cast<int>(i) + 1));
        }
        records.append(record);
    }
    return records;
}

// False when the record has no ID yet or no row has that ID, which is how Save knows to insert.
// Every column is written, so a field left empty in the record empties the stored one.
template <StoredRecord Record> bool TVoltariSQLite::updateRow(const Record& aRec)
{
    if (aRec.ID == 0) {
        return false;
    }
    const Table<Record>& table = tableOf<Record>();
    QStringList assignments;
    QVariantList values;
    for (const Column<Record>& column : table.columns) {
        assignments.append(quoted(column.name) + QStringLiteral(" = ?"));
        values.append(column.read(aRec));
    }
    // Last, because the ? of WHERE follows those of the assignments.
    values.append(aRec.ID);
    const QSqlQuery query =
        execute(QStringLiteral("UPDATE %1 SET %2 WHERE ID = ?")
                    .arg(quoted(table.name), assignments.join(QStringLiteral(", "))),
                values);
    // SQLite counts the rows matched, not those that changed: saving an unchanged record gives
    // true and makes no second row.
    return query.numRowsAffected() > 0;
}

// Always makes a new row: an ID the record came with is ignored and replaced by the new one.
template <StoredRecord Record> qint64 TVoltariSQLite::insertRow(Record& aRec)
{
    const Table<Record>& table = tableOf<Record>();
    QStringList names;
    QStringList placeholders;
    QVariantList values;
    for (const Column<Record>& column : table.columns) {
        names.append(quoted(column.name));
        placeholders.append(QStringLiteral("?"));
        values.append(column.read(aRec));
    }
    const QSqlQuery query = execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(quoted(table.name), names.join(QStringLiteral(", ")),
                                             placeholders.join(QStringLiteral(", "))),
                                    values);
    aRec.ID = query.lastInsertId().toLongLong();
    return aRec.ID;
}

template <StoredRecord Record> bool TVoltariSQLite::deleteRow(const Record& aRec)
{
    const QSqlQuery query =
        execute(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(quoted(tableOf<Record>().name)),
                {aRec.ID});
    return query.numRowsAffected() > 0;
}

// A record whose row has been deleted is stored again under a new ID, which aRec then carries.
// Errors are thrown, so that a surrounding transaction rolls back.
template <StoredRecord Record> void TVoltariSQLite::Save(Record& aRec)
{
    if (!updateRow(aRec)) {
        insertRow(aRec);
    }
}

// A failed statement answers false, just as a missing row does. Inside a transaction updateRow is
// the one to use: an error swallowed here would let the rest be committed.
template <StoredRecord Record> bool TVoltariSQLite::Update(const Record& aRec)
{
    try {
        return updateRow(aRec);
    } catch (const std::runtime_error&) {
        return false;
    }
}

// AUTOINCREMENT numbers begin at 1, so 0 can stand for failure.
template <StoredRecord Record> qint64 TVoltariSQLite::Add(Record& aRec)
{
    try {
        return insertRow(aRec);
    } catch (const std::runtime_error&) {
        return 0;
    }
}

// Removes the one row only. For a recipe, DeleteReceita also removes its artefacts and
// associations.
template <StoredRecord Record> bool TVoltariSQLite::Delete(const Record& aRec)
{
    try {
        return deleteRow(aRec);
    } catch (const std::runtime_error&) {
        return false;
    }
}

bool TVoltariSQLite::AddReceita(TReceitaRestResult& aReceita)
{
    std::vector<qint64> artefatoIds;
    try {
        inTransaction([&] {
            const QList<TSQLReceita> found =
                select<TSQLReceita>(QStringLiteral("produtoID = ? AND versaoProduto = ?"),
                                    {aReceita.receita.produtoID, aReceita.receita.versaoProduto});
            TSQLReceita receita;
            if (!found.isEmpty()) {
                receita = found.first();
                deleteArtefatosOf(receita);
            }
            receita.produtoID = aReceita.receita.produtoID;
            receita.produtoNome = aReceita.receita.produtoNome;
            receita.versaoProduto = aReceita.receita.versaoProduto;
            receita.schemaName = aReceita.receita.schemaName;
            receita.versaoBanco = aReceita.receita.versaoBanco;
            receita.corpo = aReceita.receita.corpo;
            receita.assinatura = aReceita.receita.assinatura;
            Save(receita);

            // Every artefact gets a row of its own, even one that came with an ID (a recipe read
            // back from the store): rows are never shared between recipes. A fresh ID cannot be
            // associated yet, since AUTOINCREMENT never hands one out twice.
            for (TSQLArtefato artefato : aReceita.artefatos) {
                artefatoIds.push_back(insertRow(artefato));
                TSQLArtefatosDaReceita association;
                association.Source = receita.ID;
                association.Dest = artefato.ID;
                insertRow(association);
            }
            UpdateUltimoBoot();
        });
    } catch (const std::exception&) {
        return false;
    }
    // Only now do the IDs name rows that exist.
    for (qsizetype i = 0; i < aReceita.artefatos.size(); ++i) {
        aReceita.artefatos[i].ID = artefatoIds[static_cast<std::size_t>(i)];
    }
    return true;
}

// Deletes the associations of a recipe and the artefacts they name, which is right only because no
// two recipes share an artefact row. It opens no transaction; its callers run it within theirs.
void TVoltariSQLite::deleteArtefatosOf(const TSQLReceita& aReceita)
{
    const QList<TSQLArtefatosDaReceita> associations =
        select<TSQLArtefatosDaReceita>(QStringLiteral("Source = ?"), {aReceita.ID});
    for (const TSQLArtefatosDaReceita& association : associations) {
        deleteRow(association);
        // deleteRow looks at nothing but the ID, so the artefact need not be read first.
        TSQLArtefato artefato;
        artefato.ID = association.Dest;
        deleteRow(artefato);
    }
}

QList<TSQLReceita> TVoltariSQLite::getReceitas()
{
    // select needs a condition; this one holds for every row.
    return select<TSQLReceita>(QStringLiteral("1 = 1"), {});
}

// True only when the recipe's row was there and the transaction was committed: a failing COMMIT
// ends in the catch, whatever deleted holds by then.
bool TVoltariSQLite::DeleteReceita(const TSQLReceita& aReceita)
{
    bool deleted = false;
    try {
        inTransaction([&] {
            deleteArtefatosOf(aReceita);
            deleted = deleteRow(aReceita);
        });
    } catch (const std::exception&) {
        return false;
    }
    return deleted;
}

// The files that stored recipes still need; an artefact row tied to no recipe is left out by the
// joins. Errors are thrown and not answered with an empty list, which would tell the housekeeping
// that no stored recipe needs a file.
QStringList TVoltariSQLite::getArtefatoFileUris()
{
    // DISTINCT follows the column's NOCASE, so "A.zip" and "a.zip" come back as one; the
    // housekeeping compares paths without letter case too.
    QSqlQuery query = execute(
        QStringLiteral("SELECT DISTINCT a.fileUri FROM Artefato a JOIN ArtefatosDaReceita r ON "
                       "r.Dest = a.ID JOIN Receita c ON c.ID = r.Source"));
    QStringList fileUris;
    while (query.next()) {
        fileUris.append(query.value(0).toString());
    }
    return fileUris;
}

// Gives nullopt when no such recipe is stored and throws when the store fails. The signature is
// not checked here: corpo and assinatura are handed on for TRecipeSignature::readStored.
std::optional<TReceitaRestResult> TVoltariSQLite::getReceitaFromSQLite(const QString& aProdutoId,
                                                                       const QString& aVersion)
{
    const QList<TSQLReceita> found = select<TSQLReceita>(
        QStringLiteral("produtoID = ? AND versaoProduto = ?"), {aProdutoId, aVersion});
    if (found.isEmpty()) {
        return std::nullopt;
    }
    TReceitaRestResult result;
    // AddReceita reuses the row of a product and version, so the first match is the one it keeps
    // up to date.
    const TSQLReceita& stored = found.first();
    result.receita.produtoID = stored.produtoID;
    result.receita.produtoNome = stored.produtoNome;
    result.receita.versaoProduto = stored.versaoProduto;
    result.receita.schemaName = stored.schemaName;
    result.receita.versaoBanco = stored.versaoBanco;
    result.receita.corpo = stored.corpo;
    result.receita.assinatura = stored.assinatura;
    // Artefact IDs grow in the order the artefacts were stored, which is the recipe's order.
    result.artefatos = select<TSQLArtefato>(
        QStringLiteral("ID IN (SELECT Dest FROM ArtefatosDaReceita WHERE Source = ?)"),
        {stored.ID});
    return result;
}

void TVoltariSQLite::AddOracleConnection(TSQLOracleConnection& aOracleConnection)
{
    TDTPRegistry::setUtilizarUrlDoTNS(aOracleConnection.TipoConfiguracao ==
                                      TTipoConfiguracao::tpManual);
    inTransaction([&] {
        Save(aOracleConnection);
        UpdateUltimoBoot();
    });
}

TSQLOracleConnection TVoltariSQLite::getOracleConnection(const QString& aLogonDatabase,
                                                         const QString& aSchema)
{
    const QList<TSQLOracleConnection> found = select<TSQLOracleConnection>(
        QStringLiteral("logonDatabase = ? AND schema = ?"), {aLogonDatabase, aSchema});
    if (!found.isEmpty()) {
        return found.first();
    }
    // Nothing stored for this database and schema: the answer is made from the two names and the
    // default server, and is not saved.
    TSQLOracleConnection connection;
    connection.logonDatabase = aLogonDatabase;
    connection.schema = aSchema;
    connection.ip = TVoltariSettings::defaultServerAddress();
    connection.porta = TVoltariSettings::defaultServicePort;
    connection.TipoConfiguracao = TTipoConfiguracao::tpManual;
    return connection;
}

// The template bodies are in this file, so other files can link only to the forms instantiated
// here. A new record type needs a line in each of the three groups, a tableOf specialisation and a
// call in createMissingTablesAndColumns.
template bool TVoltariSQLite::Update(const TSQLOracleConnection&);
template bool TVoltariSQLite::Update(const TSQLConfigGeral&);
template bool TVoltariSQLite::Update(const TSQLArtefato&);
template bool TVoltariSQLite::Update(const TSQLReceita&);
template bool TVoltariSQLite::Update(const TSQLArtefatosDaReceita&);
template qint64 TVoltariSQLite::Add(TSQLOracleConnection&);
template qint64 TVoltariSQLite::Add(TSQLConfigGeral&);
template qint64 TVoltariSQLite::Add(TSQLArtefato&);
template qint64 TVoltariSQLite::Add(TSQLReceita&);
template qint64 TVoltariSQLite::Add(TSQLArtefatosDaReceita&);
template bool TVoltariSQLite::Delete(const TSQLOracleConnection&);
template bool TVoltariSQLite::Delete(const TSQLConfigGeral&);
template bool TVoltariSQLite::Delete(const TSQLArtefato&);
template bool TVoltariSQLite::Delete(const TSQLReceita&);
template bool TVoltariSQLite::Delete(const TSQLArtefatosDaReceita&);
