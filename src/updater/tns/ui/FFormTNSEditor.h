#pragma once

#include <QDialog>

class QAction;
class QLabel;
class QTableView;
class TListaTNSGenerico;
class TMemTable;

// "TNS Names Editor": the entries of one TNS names file in a read-only grid, added, changed and
// removed through the entry dialog, optionally taken over from another file, and written back
// to the editor's own file on "Grabar".
class TFFormTNSEditor final : public QDialog {
    Q_OBJECT

public:
    explicit TFFormTNSEditor(QWidget* owner);
    ~TFFormTNSEditor() override;

    const QString& FileName() const { return FFileName; }
    // Loads the file into the grid; a missing file gives an empty grid.
    void setFileName(const QString& path);

    // The first status panel shows vsOper, the second the date and time and vsMsg.
    void AtualizaBarraStatus(const QString& vsOper, const QString& vsMsg);

    TMemTable& tbPrincipal() { return *FTable; }

private:
    void actAbrirExecute();
    void actGravarExecute();
    void actNovoExecute();
    void actEditarExecute();
    void actBorrarExecute();
    // Empties the table and fills it from the entries last loaded or saved.
    void reloadTable();
    void openEntryDialog(const QString& operation);
    void showCurrentRow();
    void takeCurrentRow();
    void placeFooter();

    TListaTNSGenerico* FListaTNS;
    QString FFileName;
    TMemTable* FTable;
    bool fChangingTable = false;

    QTableView* cxGrid;
    QWidget* footer;
    QLabel* footerCount;
    QLabel* statusOperation;
    QLabel* statusMessage;
};
