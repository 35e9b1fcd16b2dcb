#pragma once

#include <QDialog>

class QTreeWidget;
class QTreeWidgetItem;
class TMemTable;

// "Oracle TNS Name": a property grid over the editor's current row. With operation "I" it
// inserts a new row with defaults when shown, with "E" it edits the current row; "&Ok" posts
// the row, "&Cancelar" (and Escape) drops the new row or the changes.
class TFFormTNSEditorEditar final : public QDialog {
    Q_OBJECT

public:
    TFFormTNSEditorEditar(QWidget* AOwner, const QString& Operation, TMemTable& dataSet);

    // The defaults of a new entry.
    static QString defaultNetServiceName();

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTreeWidgetItem* category(QTreeWidgetItem* parent, const QString& caption);
    QTreeWidgetItem* row(QTreeWidgetItem* parent, const QString& caption, QWidget* editor);
    QWidget* textEditor(const QString& field, bool upperCase);
    QWidget* listEditor(const QString& field, const QStringList& choices);
    QWidget* spinEditor(const QString& field);
    void insertDefaults();
    void showRow();
    void setField(const QString& field, const QString& value);

    QString FOperation;
    TMemTable& FDataSetOrigem;
    bool fShown = false;
    QTreeWidget* cxDBVerticalGrid;
};
