/*
 * Keeps records in memory, each a list with one value per field, and shows them to Qt views as a
 * table model. One cursor marks the current record and one state governs what may be done: open()
 * leads to Browse, append() and insert() to Insert, edit() or a first setValue() to Edit, and
 * post() or cancel() back to Browse. Moving the cursor, deleting and starting a record require
 * Browse and throw otherwise. Changes are announced through the model's signals, so attached views
 * follow.
 */
#include "MemTable.h"

#include <stdexcept>

TMemTable::TMemTable(QList<TMemField> fields, QObject* parent)
    : QAbstractTableModel(parent)
    , fFields(std::move(fields))
{}

// The number is the width at which setValue() cuts a text; it has no effect on the AutoIncrement
// field. The order here fixes the column numbers.
QList<TMemField> TMemTable::tnsEditorFields()
{
    using Kind = TMemField::Kind;
    return {{QStringLiteral("IDLOCAL"), Kind::AutoIncrement, 0},
            {QStringLiteral("NAMETNS"), Kind::Text, 200},
            {QStringLiteral("PROTOCOL"), Kind::Text, 50},
            {QStringLiteral("HOST"), Kind::Text, 300},
            {QStringLiteral("PORT"), Kind::Text, 10},
            {QStringLiteral("SERVER"), Kind::Text, 30},
            {QStringLiteral("SERVICE_NAME"), Kind::Text, 30},
            {QStringLiteral("SID"), Kind::Text, 30}};
}

void TMemTable::open()
{
    // Opening a table that is already open keeps its records, cursor and any edit in progress.
    if (isOpen()) {
        return;
    }
    beginResetModel();
    fRecords.clear();
    fState = State::Browse;
    fCurrent = -1;
    fEof = true;
    // Numbering starts again at 1, so numbers are unique only between one open() and the next.
    fNextNumber = 1;
    endResetModel();
}

// Allowed in every state: the records go, together with an edit that was not posted.
void TMemTable::close()
{
    beginResetModel();
    fRecords.clear();
    fBeforeEdit.clear();
    fState = State::Inactive;
    fCurrent = -1;
    fEof = true;
    endResetModel();
}

// Gives -1 for an unknown name. value() answers that index with an invalid QVariant, while
// setValue() throws.
int TMemTable::fieldIndex(QStringView name) const
{
    for (int i = 0; i < fFields.size(); ++i) {
        if (QStringView(fFields[i].name).compare(name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

void TMemTable::setCurrentRow(int row)
{
    requireBrowsing();
    if (row < 0 || row >= recordCount()) {
        throw std::out_of_range("TMemTable: no such record");
    }
    fCurrent = row;
    fEof = false;
}

void TMemTable::first()
{
    requireBrowsing();
    fCurrent = fRecords.isEmpty() ? -1 : 0;
    fEof = fRecords.isEmpty();
}

// On the last record the cursor stays and only the end flag is set. With two records, first() goes
// to 0, next() to 1, and another next() stays at 1 and sets fEof, so a loop that ends on the flag
// visits both.
void TMemTable::next()
{
    requireBrowsing();
    if (fCurrent + 1 < recordCount()) {
        ++fCurrent;
    } else {
        fEof = true;
    }
}

QVariant TMemTable::value(int field) const
{
    if (fCurrent < 0 || field < 0 || field >= fFields.size()) {
        return {};
    }
    return fRecords[fCurrent][field];
}

void TMemTable::setValue(int field, const QVariant& value)
{
    requireCurrent();
    if (field < 0 || field >= fFields.size()) {
        throw std::out_of_range("TMemTable: no such field");
    }
    // Writing while browsing starts an edit by itself, which saves the old record so that cancel()
    // can restore it. In Insert or Edit the running change just goes on.
    if (fState == State::Browse) {
        edit();
    }
    const TMemField& definition = fFields[field];
    QVariant stored = value;
    // Null passes through unconverted, because toString() would turn it into an ordinary empty
    // text. Longer texts are cut without an error: a PORT of 12 characters keeps its first 10.
    if (definition.kind == TMemField::Kind::Text && !value.isNull()) {
        stored = value.toString().left(definition.width);
    }
    fRecords[fCurrent][field] = stored;
    emit dataChanged(index(fCurrent, field), index(fCurrent, field));
}

void TMemTable::append()
{
    requireBrowsing();
    startRecord(recordCount());
}

void TMemTable::insert()
{
    requireBrowsing();
    // The new record takes the current one's place and pushes it down a row; in an empty table,
    // where fCurrent is -1, it goes to row 0.
    startRecord(fCurrent < 0 ? 0 : fCurrent);
}

void TMemTable::edit()
{
    requireBrowsing();
    requireCurrent();
    // A full copy of the record, which cancel() puts back.
    fBeforeEdit = fRecords[fCurrent];
    fState = State::Edit;
}

void TMemTable::post()
{
    if (fState == State::Insert) {
        // Numbers are given out only here, so a cancelled insert uses none up. A value the caller
        // already set is kept, and fNextNumber does not move for it.
        for (int field = 0; field < fFields.size(); ++field) {
            if (fFields[field].kind == TMemField::Kind::AutoIncrement &&
                fRecords[fCurrent][field].isNull()) {
                fRecords[fCurrent][field] = fNextNumber++;
                emit dataChanged(index(fCurrent, field), index(fCurrent, field));
            }
        }
    } else if (fState != State::Edit) {
        throw std::logic_error("TMemTable: no record to post");
    }
    fBeforeEdit.clear();
    fState = State::Browse;
}

void TMemTable::cancel()
{
    if (fState == State::Insert) {
        beginRemoveRows({}, fCurrent, fCurrent);
        fRecords.removeAt(fCurrent);
        endRemoveRows();
        // The cursor stays on the row, which now holds the record the insert had pushed down.
        // After a cancelled append it moves back to the last record: with three records left,
        // min(3, 2) = 2. In an empty table min(0, -1) gives -1, the mark for no record.
        fCurrent = std::min(fCurrent, recordCount() - 1);
        fEof = fRecords.isEmpty();
    } else if (fState == State::Edit) {
        fRecords[fCurrent] = fBeforeEdit;
        emit dataChanged(index(fCurrent, 0), index(fCurrent, columnCount() - 1));
    } else {
        // With nothing to undo this returns quietly, whereas post() throws in the same case.
        return;
    }
    fBeforeEdit.clear();
    fState = State::Browse;
}

void TMemTable::deleteCurrent()
{
    requireBrowsing();
    requireCurrent();
    beginRemoveRows({}, fCurrent, fCurrent);
    fRecords.removeAt(fCurrent);
    endRemoveRows();
    // The record after the deleted one becomes current. Deleting the last of three moves the
    // cursor to min(2, 1) = 1, and deleting the only one leaves -1.
    fCurrent = std::min(fCurrent, recordCount() - 1);
    fEof = fRecords.isEmpty();
}

int TMemTable::rowCount(const QModelIndex& parent) const
{
    // Qt asks for the children of cells too; a table has none, so a valid parent must give 0.
    return parent.isValid() ? 0 : recordCount();
}

int TMemTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(fFields.size());
}

QVariant TMemTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) {
        return {};
    }
    // Only validity is checked, so the index must belong to this model and to a row that still
    // exists.
    return fRecords[index.row()][index.column()];
}

QVariant TMemTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= fFields.size()) {
        return {};
    }
    return fFields[section].name;
}

void TMemTable::requireBrowsing() const
{
    if (fState != State::Browse) {
        throw std::logic_error("TMemTable: the table is closed or a record is being edited");
    }
}

void TMemTable::requireCurrent() const
{
    if (fCurrent < 0) {
        throw std::logic_error("TMemTable: there is no current record");
    }
}

// Callers check for Browse first and pass a row from 0 to recordCount(). beginInsertRows must come
// before the list changes, since Qt requires the announcement first. The values all start as null,
// which is how post() recognises an AutoIncrement field that still needs its number.
void TMemTable::startRecord(int row)
{
    beginInsertRows({}, row, row);
    fRecords.insert(row, QList<QVariant>(fFields.size()));
    endInsertRows();
    fCurrent = row;
    fEof = false;
    fState = State::Insert;
}
