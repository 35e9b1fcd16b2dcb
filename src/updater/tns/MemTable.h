#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariant>

// One field of an in-memory table.
struct TMemField {
    enum class Kind { AutoIncrement, Text };

    QString name;
    Kind kind = Kind::Text;
    // The characters a text field keeps; longer texts are cut.
    int width = 0;
};

// An in-memory table with a current record, edited the way the editor's grid and entry dialog
// work: a record is appended, inserted or edited, then posted or cancelled. Nothing is stored
// anywhere else. As a model it shows one row per record and one column per field, headed by the
// field's name.
class TMemTable final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum class State { Inactive, Browse, Insert, Edit };

    explicit TMemTable(QList<TMemField> fields, QObject* parent = nullptr);

    // The table of the TNS editor: IDLOCAL (auto-increment), NAMETNS 200, PROTOCOL 50,
    // HOST 300, PORT 10, SERVER 30, SERVICE_NAME 30, SID 30.
    static QList<TMemField> tnsEditorFields();

    // Opening gives an empty table whose auto-increment starts again at 1; closing discards
    // every record.
    void open();
    void close();
    bool isOpen() const { return fState != State::Inactive; }
    State state() const { return fState; }

    const QList<TMemField>& fields() const { return fFields; }
    // Names compared without regard to letter case; -1 when there is no such field.
    int fieldIndex(QStringView name) const;

    int recordCount() const { return static_cast<int>(fRecords.size()); }
    // -1 when there is no current record.
    int currentRow() const { return fCurrent; }
    void setCurrentRow(int row);
    void first();
    // Past the last record the current record stays and eof() turns true.
    void next();
    bool eof() const { return fEof; }

    // A field of the current record; null when there is none.
    QVariant value(int field) const;
    // Sets a field of the current record, which goes into editing when it was browsed. Texts
    // are cut to the field's width.
    void setValue(int field, const QVariant& value);

    // A new empty record after the last one, or at the current record's place, which moves
    // down; it becomes the current record, to be posted or cancelled.
    void append();
    void insert();
    void edit();
    // Keeps the record; an inserted one without a value in an auto-increment field gets the
    // next number.
    void post();
    // Drops an inserted record, or restores the values an edit changed.
    void cancel();
    void deleteCurrent();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void requireBrowsing() const;
    void requireCurrent() const;
    void startRecord(int row);

    QList<TMemField> fFields;
    QList<QList<QVariant>> fRecords;
    // The values of the record under edit as they were before.
    QList<QVariant> fBeforeEdit;
    State fState = State::Inactive;
    int fCurrent = -1;
    bool fEof = true;
    qint64 fNextNumber = 1;
};
