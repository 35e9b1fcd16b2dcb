#pragma once

#include "ReceitaRestResult.h"
#include "RecipeRecords.h"
#include "records/OracleConnection.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <chrono>
#include <concepts>
#include <functional>
#include <optional>
#include <stdexcept>

// The records kept in the local store, one table each.
template <typename Record>
concept StoredRecord = std::same_as<Record, TSQLOracleConnection> ||
    std::same_as<Record, TSQLConfigGeral> || std::same_as<Record, TSQLArtefato> ||
    std::same_as<Record, TSQLReceita> || std::same_as<Record, TSQLArtefatosDaReceita>;

// The store's file is held by another program (another updater, a database tool) beyond the
// time the store waits for it. The file was not used and stays as it is.
class ELocalStoreInUse final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The store's file cannot be opened or made at all (a folder in its place, a file this account may
// not read or write, a full disk). The text says so in plain words, with the file's path and the
// database's own text as detail.
class ELocalStoreUnusable final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The updater's local store "Voltari.db3" in boot/shared: the recipes the update service
// delivered, the host configuration of each database and schema, and the time the store was
// last written. Several programs share it: readers never wait, a writer holds the file only for
// its transaction (write-ahead log, on the disk at each commit), and an open that only reads
// writes nothing. Database errors raise std::runtime_error with the database's text, except
// where an operation gives a result instead; a file that another program holds longer than the
// busy wait raises ELocalStoreInUse.
class TVoltariSQLite final : public QObject {
    Q_OBJECT

public:
    // How long a write waits for another program's: long enough for a colleague's whole save.
    static constexpr std::chrono::milliseconds defaultBusyWait{10000};

    // Opens or creates the store; a store whose tables or columns are missing gets them, with
    // UltimoBoot stamped, in one transaction. Fails
    // when the file's folder is not a boot/shared folder, and when the database fails. A file
    // that SQLite finds damaged (not a database, or malformed) is only a cache lost: it is set
    // aside beside the store as "Voltari.db3.damaged-<yyyyMMdd-HHmmss>", never deleted, the
    // splash says so, and a fresh store takes its place. A file held by another program raises
    // ELocalStoreInUse, one that cannot be opened ELocalStoreUnusable.
    TVoltariSQLite(QObject* owner, const QString& aDBFileName,
                   std::chrono::milliseconds busyWait = defaultBusyWait);
    ~TVoltariSQLite() override;

    // Runs `work` in one transaction, which holds the store's write lock throughout (waited for
    // as long as the busy wait): committed when it returns, rolled back when it raises. Inside
    // another one it is part of that one.
    void inTransaction(const std::function<void()>& work);

    // One unit of work: a database transaction. Commit raises when it fails.
    void StartTransaction();
    void Commit();
    void Rollback();

    // Rewrites the row with aRec's ID; false when aRec has no ID, no such row exists or the
    // database fails.
    template <StoredRecord Record> bool Update(const Record& aRec);
    // Inserts aRec and writes the new ID into it; returns the ID, 0 when the database fails.
    template <StoredRecord Record> qint64 Add(Record& aRec);
    // Deletes the row with aRec's ID; false when there was none or the database fails.
    template <StoredRecord Record> bool Delete(const Record& aRec);

    // Stores a recipe, replacing the one of the same produtoID and versaoProduto (letter case
    // ignored) with all its artefacts. On success the new artefact IDs are written into
    // aReceita.artefatos. Any failure leaves the store as it was and gives false.
    bool AddReceita(TReceitaRestResult& aReceita);
    // The stored recipe of the product and version (letter case ignored) with its artefacts in
    // the order they were listed, or nothing.
    std::optional<TReceitaRestResult> getReceitaFromSQLite(const QString& aProdutoId,
                                                           const QString& aVersion);
    // Every stored recipe, without its artefacts.
    QList<TSQLReceita> getReceitas();
    // Removes the stored recipe with all its artefacts; false when there was none or the
    // database fails, which leaves the store as it was.
    bool DeleteReceita(const TSQLReceita& aReceita);
    // The fileUri of every artefact that a stored recipe lists.
    QStringList getArtefatoFileUris();
    // Saves the host configuration (an update when it carries the ID of its row, else an insert
    // that writes the new ID into it) and records in the settings whether it is tpManual.
    void AddOracleConnection(TSQLOracleConnection& aOracleConnection);
    // The stored configuration of the database and schema, else a new one for the default
    // server address and service port, tpManual.
    TSQLOracleConnection getOracleConnection(const QString& aLogonDatabase, const QString& aSchema);

private:
    // A database connection of this store alone, known to Qt by a unique name for as long as
    // the store lives.
    class Connection final {
    public:
        Connection(const QString& fileName, std::chrono::milliseconds busyWait);
        ~Connection();
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;

        QSqlDatabase& database() { return fDatabase; }

    private:
        QString fName;
        QSqlDatabase fDatabase;
    };

    // Opens the file and brings its tables up to date.
    void open(const QString& fileName, std::chrono::milliseconds busyWait);
    QSqlQuery execute(const QString& statement, const QVariantList& values = {});
    bool tablesUpToDate();
    template <StoredRecord Record> QStringList columnsOf();
    template <StoredRecord Record> bool tableUpToDate();
    void createMissingTablesAndColumns();
    template <StoredRecord Record> void createMissingTableOrColumns();
    void UpdateUltimoBoot();

    template <StoredRecord Record>
    QList<Record> select(const QString& condition, const QVariantList& values);
    template <StoredRecord Record> bool updateRow(const Record& aRec);
    template <StoredRecord Record> qint64 insertRow(Record& aRec);
    template <StoredRecord Record> bool deleteRow(const Record& aRec);
    template <StoredRecord Record> void Save(Record& aRec);
    void deleteArtefatosOf(const TSQLReceita& aReceita);

    std::optional<Connection> fServer;
    int fTransactionDepth = 0;
};
