/*
 * Keeps the entries of a TNS names file in three places: the file, the entry list FListaTNS and
 * the in-memory table FTable, which the grid views through a proxy. Loading runs from file to list
 * to table, and saving runs the same way back. The table and the grid each have a current row of
 * their own; showCurrentRow carries it from table to grid and takeCurrentRow from grid to table.
 * Code that changes rows raises fChangingTable first and ends with showCurrentRow, so that the
 * grid's signals do not move the table's row in between.
 */
#include "FFormTNSEditor.h"

#include "FFormTNSEditorEditar.h"
#include "shared/HandlerGuard.h"
#include "shared/widgets/ActionButton.h"
#include "shared/widgets/FileDialogs.h"
#include "tns/MemTable.h"
#include "tns/TNSGenerico.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLocale>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

struct Column {
    const char* caption;
    int width;
};

// Captions and widths of the table's fields, in field order; IDLOCAL is hidden.
const Column columns[] = {{"", 0},      {"Name", 200},   {"Protocol", 70},      {"Host", 124},
                          {"Port", 64}, {"Server", 118}, {"Service Name", 100}, {"SID", 100}};
// Column 0 is hidden, so "Name" is the first one the user sees: the current cell is put here and
// the footer's count is aligned with it.
constexpr int nameColumn = 1;

// The table as the grid shows it: the columns headed by their captions.
class CaptionedTable final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Only the display text of the eight known columns is replaced. Other roles, row headers
        // and sections beyond the array fall through to the table.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < static_cast<int>(std::size(columns))) {
            return QString::fromLatin1(columns[section].caption);
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
};

// The first character of a locale format that is not part of a field, else the fallback.
QChar separatorOf(const QString& format, QChar fallback)
{
    // Letters, spaces and quotes belong to the fields and literal words of a format, so "d/M/yyyy"
    // gives '/' and "HH:mm:ss" gives ':'. A format made of letters alone ends at the fallback.
    for (const QChar c : format) {
        if (!c.isLetter() && c != u' ' && c != u'\'') {
            return c;
        }
    }
    return fallback;
}

QString statusTimeStamp(const QDateTime& now)
{
    // Only the separators come from the system's locale; the order of day, month and year and the
    // 24-hour clock are fixed. With '/' and ':' the pattern becomes "dd/MM/yyyy HH:mm:ss".
    const QLocale locale = QLocale::system();
    const QChar date = separatorOf(locale.dateFormat(QLocale::ShortFormat), u'/');
    const QChar time = separatorOf(locale.timeFormat(QLocale::LongFormat), u':');
    return now.toString(QStringLiteral("dd%1MM%1yyyy HH%2mm%2ss").arg(date, time));
}

} // namespace

TFFormTNSEditor::TFFormTNSEditor(QWidget* owner)
    : QDialog(owner)
    , FListaTNS(new TListaTNSGenerico(this))
    , FTable(new TMemTable(TMemTable::tnsEditorFields(), this))
{
    setObjectName(QStringLiteral("FFormTNSEditor"));
    setWindowTitle(QStringLiteral("TNS Names Editor"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // Opened before the grid is attached and the footer counts for the first time, so that both
    // start from an open table.
    FTable->open();

    auto* tbPrincipal = new QToolBar(this);
    tbPrincipal->setObjectName(QStringLiteral("barPrincipal"));
    tbPrincipal->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tbPrincipal->setIconSize(QSize(32, 32));
    tbPrincipal->setMovable(false);
    QAction* actAtualizar =
        namedAction(this, "actAtualizar", QStyle::SP_BrowserReload, QStringLiteral("Actualizar"));
    actAtualizar->setEnabled(false);
    QAction* actAbrir =
        namedAction(this, "actAbrir", QStyle::SP_DialogOpenButton, QStringLiteral("Abrir"));
    QAction* actGravar =
        namedAction(this, "actGravar", QStyle::SP_DialogSaveButton, QStringLiteral("Grabar"));
    QAction* actNovo = namedAction(this, "actNovo", QStyle::SP_FileIcon, QStringLiteral("Nuevo"));
    QAction* actEditar =
        namedAction(this, "actEditar", QStyle::SP_FileDialogContentsView, QStringLiteral("Editar"));
    QAction* actBorrar =
        namedAction(this, "actBorrar", QStyle::SP_TrashIcon, QStringLiteral("Borrar"));
    tbPrincipal->addActions({actAtualizar, actAbrir, actGravar, actNovo, actEditar, actBorrar});
    connect(actAbrir, &QAction::triggered, this, guarded(this, &TFFormTNSEditor::actAbrirExecute));
    connect(actGravar, &QAction::triggered, this,
            guarded(this, &TFFormTNSEditor::actGravarExecute));
    connect(actNovo, &QAction::triggered, this, guarded(this, &TFFormTNSEditor::actNovoExecute));
    connect(actEditar, &QAction::triggered, this,
            guarded(this, &TFFormTNSEditor::actEditarExecute));
    connect(actBorrar, &QAction::triggered, this,
            guarded(this, &TFFormTNSEditor::actBorrarExecute));

    // An identity proxy maps rows one to one, so a row number of the grid is also a row number of
    // FTable. showCurrentRow and takeCurrentRow rely on this and exchange plain numbers.
    auto* dsPrincipal = new CaptionedTable(this);
    dsPrincipal->setSourceModel(FTable);
    cxGrid = new QTableView(this);
    cxGrid->setObjectName(QStringLiteral("cxGrid"));
    cxGrid->setModel(dsPrincipal);
    cxGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid->setAlternatingRowColors(true);
    cxGrid->setWordWrap(false);
    cxGrid->verticalHeader()->hide();
    cxGrid->verticalHeader()->setDefaultSectionSize(cxGrid->fontMetrics().height() + 6);
    cxGrid->horizontalHeader()->setHighlightSections(false);
    cxGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The widths can be set only after setModel, because the header has no sections before that.
    // The visible ones add up to 776 pixels, which fits the dialog's fixed width of 807 and leaves
    // room for a vertical scroll bar.
    for (int column = 0; column < static_cast<int>(std::size(columns)); ++column) {
        cxGrid->setColumnWidth(column, columns[column].width);
    }
    cxGrid->setColumnHidden(0, true);
    // The press of the mouse has already made the row current, and takeCurrentRow has passed it to
    // the table, so the action edits the row that was clicked.
    connect(cxGrid, &QTableView::doubleClicked, actEditar, &QAction::trigger);
    // setModel creates the selection model, so this connection must follow it; setting another
    // model later would replace the selection model and lose the link.
    connect(cxGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFFormTNSEditor::takeCurrentRow);

    // The footer counts the rows under the "Name" column.
    footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("footer"));
    footer->setAutoFillBackground(true);
    footer->setBackgroundRole(QPalette::Button);
    footer->setFixedHeight(cxGrid->fontMetrics().height() + 8);
    footerCount = new QLabel(footer);
    footerCount->setObjectName(QStringLiteral("footerCount"));
    footerCount->setFrameShape(QFrame::Panel);
    footerCount->setFrameShadow(QFrame::Sunken);
    footerCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    footerCount->setIndent(4);
    const auto count = [this] {
        footerCount->setText(QString::number(FTable->recordCount()));
    };
    // Inserting, removing and resetting are the ways the table's row count changes, so the
    // handlers need not update the label themselves.
    connect(FTable, &TMemTable::rowsInserted, footerCount, count);
    connect(FTable, &TMemTable::rowsRemoved, footerCount, count);
    connect(FTable, &TMemTable::modelReset, footerCount, count);
    // The signals tell only of later changes; this call gives the label its first number.
    count();
    // The label stands in no layout, so it has to be placed again whenever a section changes its
    // width or the grid scrolls sideways.
    connect(cxGrid->horizontalHeader(), &QHeaderView::sectionResized, footer,
            [this] { placeFooter(); });
    connect(cxGrid->horizontalScrollBar(), &QScrollBar::valueChanged, footer,
            [this] { placeFooter(); });

    auto* barStatus = new QStatusBar(this);
    barStatus->setObjectName(QStringLiteral("barStatus"));
    barStatus->setSizeGripEnabled(false);
    statusOperation = new QLabel(barStatus);
    statusOperation->setObjectName(QStringLiteral("statusOperation"));
    statusOperation->setFixedWidth(70);
    statusMessage = new QLabel(barStatus);
    statusMessage->setObjectName(QStringLiteral("statusMessage"));
    barStatus->addWidget(statusOperation);
    barStatus->addWidget(statusMessage, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tbPrincipal);
    layout->addWidget(cxGrid, 1);
    layout->addWidget(footer);
    layout->addWidget(barStatus);
    setFixedSize(807, 490);

    if (const QWidget* main = owner != nullptr ? owner->window() : nullptr) {
        // Needs the fixed size set above, since rect() is taken from it. Its centre is (403, 244),
        // so an owner centred at (960, 540) puts the dialog at (557, 296).
        move(main->geometry().center() - rect().center());
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

TFFormTNSEditor::~TFFormTNSEditor() = default;

void TFFormTNSEditor::setFileName(const QString& path)
{
    // While this is raised takeCurrentRow ignores the grid. The earlier value comes back on every
    // way out, an exception included.
    const QScopedValueRollback changing(fChangingTable, true);
    // Set before anything is read, so the path is the target of a later save even if the file is
    // missing.
    FFileName = path;
    // Closing and opening empties the table, also when there is no file to fill it from.
    FTable->close();
    FTable->open();
    if (QFileInfo(path).isFile()) {
        AtualizaBarraStatus(QStringLiteral("Loaded"), path);
        FListaTNS->LoadFromFile(path);
        ListToDataSet(*FTable, &FListaTNS->ListaTNS());
    }
    showCurrentRow();
}

void TFFormTNSEditor::AtualizaBarraStatus(const QString& vsOper, const QString& vsMsg)
{
    statusOperation->setText(vsOper);
    statusMessage->setText(statusTimeStamp(QDateTime::currentDateTime()) + QStringLiteral(" - ") +
                           vsMsg);
}

void TFFormTNSEditor::reloadTable()
{
    const QScopedValueRollback changing(fChangingTable, true);
    FTable->close();
    FTable->open();
    ListToDataSet(*FTable, &FListaTNS->ListaTNS());
    showCurrentRow();
}

// The chosen file only supplies entries. FFileName stays as it is, so "Grabar" still writes to the
// editor's own file.
void TFFormTNSEditor::actAbrirExecute()
{
    // Starts beside the editor's own file rather than in the program's working folder.
    const QString folder = FFileName.isEmpty() ? QString() : QFileInfo(FFileName).path();
    const QString chosen =
        TFileDialogs::getOpenFileName(this, QStringLiteral("Abrir"), folder, QString());
    if (!chosen.isEmpty()) {
        // A file that cannot be read changes nothing: neither the entries nor the table.
        FListaTNS->LoadFromFile(chosen);
        AtualizaBarraStatus(QStringLiteral("Opened"), chosen);
    }
    // Runs after a cancelled choice too: the table then returns to the entries last loaded or
    // saved.
    reloadTable();
}

void TFFormTNSEditor::actGravarExecute()
{
    // Declared before the scope guard and therefore destroyed after it, so showCurrentRow still
    // runs with the flag raised.
    const QScopedValueRollback changing(fChangingTable, true);
    // The table's current row moves while the entries are taken from it.
    const auto follow = qScopeGuard([this] { showCurrentRow(); });
    // SaveToFile writes the entry list and not the table, so the list must take over the table's
    // rows first.
    FListaTNS->LoadFromDataset(FTable);
    FListaTNS->SaveToFile(FFileName);
    // An exception from either call above skips this line, while the scope guard still brings the
    // grid back to the table's row.
    AtualizaBarraStatus(QStringLiteral("Saved"), FFileName);
}

void TFFormTNSEditor::actNovoExecute()
{
    if (!FTable->isOpen()) {
        FTable->open();
    }
    // The entry dialog inserts the row itself when it is shown, which is why cancelling there can
    // also drop it.
    openEntryDialog(QStringLiteral("I"));
}

void TFFormTNSEditor::actEditarExecute()
{
    // A negative current row means there is none, as in an empty table; the action then does
    // nothing.
    if (FTable->isOpen() && FTable->currentRow() >= 0) {
        openEntryDialog(QStringLiteral("E"));
    }
}

void TFFormTNSEditor::actBorrarExecute()
{
    if (FTable->isOpen() && FTable->currentRow() >= 0) {
        const QScopedValueRollback changing(fChangingTable, true);
        // The removal also shifts the grid's current row. With the flag raised that shift is not
        // fed back, and the grid then follows the row the table has settled on. The file stays
        // unchanged until "Grabar".
        FTable->deleteCurrent();
        showCurrentRow();
    }
}

void TFFormTNSEditor::openEntryDialog(const QString& operation)
{
    {
        // The dialog writes into FTable while the user types, so the flag must cover the whole of
        // exec. The inner block ends the flag and the dialog before the grid is brought into line.
        const QScopedValueRollback changing(fChangingTable, true);
        TFFormTNSEditorEditar entry(this, operation, *FTable);
        entry.exec();
    }
    showCurrentRow();
}

void TFFormTNSEditor::showCurrentRow()
{
    const int row = FTable->currentRow();
    // Without this the new position would travel back to the table through takeCurrentRow. The
    // flag alone is not enough, because openEntryDialog calls this method after lowering it.
    const QSignalBlocker quiet(cxGrid->selectionModel());
    if (row < 0) {
        cxGrid->selectionModel()->clear();
    } else {
        // The cell must lie in a visible column; the Rows flag then widens the selection to the
        // whole row.
        const QModelIndex index = cxGrid->model()->index(row, nameColumn);
        cxGrid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
        cxGrid->scrollTo(index);
    }
    placeFooter();
}

void TFFormTNSEditor::takeCurrentRow()
{
    // While the table itself changes, the grid's current row follows it, not the other way.
    if (fChangingTable) {
        return;
    }
    const int row = cxGrid->selectionModel()->currentIndex().row();
    // Outside Browse a row is being inserted or edited, and the table's current row must stay on
    // it. The range check drops the -1 of a cleared selection; with three rows only 0 to 2 pass.
    if (FTable->state() == TMemTable::State::Browse && row >= 0 && row < FTable->recordCount()) {
        FTable->setCurrentRow(row);
    }
}

void TFFormTNSEditor::placeFooter()
{
    const QHeaderView* header = cxGrid->horizontalHeader();
    // Adds the viewport's left edge, in dialog coordinates, to the section's place inside the
    // viewport, then converts the sum to the footer's coordinates. Scrolled right by 50 pixels,
    // the section starts at -50 and the label moves left with it.
    const int left = cxGrid->viewport()->mapTo(this, QPoint(0, 0)).x() +
                     header->sectionViewportPosition(nameColumn) - footer->x();
    // Leaves two pixels free above and below: a footer 24 pixels high gives a label of 20.
    footerCount->setGeometry(left, 2, header->sectionSize(nameColumn), footer->height() - 4);
}
