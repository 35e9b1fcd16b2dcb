/*
 * Lets the user edit one row of a TNS table through a property grid of text, list and spin
 * editors. Each change goes straight into the table's current row by way of setField; the dialog
 * keeps no copy of the values. The first show event inserts a row with defaults when the operation
 * is "I", then fills the editors from the row. Closing settles the pending row: accept posts it,
 * reject cancels it.
 */
#include "FFormTNSEditorEditar.h"

#include "shared/HandlerGuard.h"
#include "shared/widgets/WindowFonts.h"
#include "tns/MemTable.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <climits>

namespace {

// Dynamic property naming the table field an editor stands for. The three editor factories set it
// and showRow finds the editors by it, so an editor without it would stay unfilled.
const char* const fieldProperty = "tnsField";

const QStringList serviceNames{QString(), QStringLiteral("ORCL"), QStringLiteral("XE")};

// Every row of the grid, editors included, is this high, so the spin box keeps its arrows.
constexpr int rowHeight = 18;

} // namespace

// Only builds the widgets; the row is neither read nor inserted before the first show event. The
// table is held by reference and must outlive the dialog.
TFFormTNSEditorEditar::TFFormTNSEditorEditar(QWidget* AOwner, const QString& Operation,
                                             TMemTable& dataSet)
    : QDialog(AOwner)
    , FOperation(Operation)
    , FDataSetOrigem(dataSet)
{
    setObjectName(QStringLiteral("FFormTNSEditorEditar"));
    setWindowTitle(QStringLiteral("Oracle TNS Name"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFont(dialogFont(8));

    cxDBVerticalGrid = new QTreeWidget(this);
    cxDBVerticalGrid->setObjectName(QStringLiteral("cxDBVerticalGrid"));
    cxDBVerticalGrid->setColumnCount(2);
    cxDBVerticalGrid->setHeaderHidden(true);
    cxDBVerticalGrid->setIndentation(12);
    cxDBVerticalGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cxDBVerticalGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cxDBVerticalGrid->setSelectionMode(QAbstractItemView::NoSelection);
    cxDBVerticalGrid->setFocusPolicy(Qt::NoFocus);
    cxDBVerticalGrid->header()->setStretchLastSection(true);
    cxDBVerticalGrid->setColumnWidth(0, 129);

    QTreeWidgetItem* oracle = category(nullptr, QStringLiteral("Oracle TNS"));
    row(oracle, QStringLiteral("Name"), textEditor(QStringLiteral("NAMETNS"), true));
    QTreeWidgetItem* address = category(oracle, QStringLiteral("Address"));
    row(address, QStringLiteral("Protocol"),
        listEditor(QStringLiteral("PROTOCOL"), {QString(), QStringLiteral("TCP")}));
    row(address, QStringLiteral("Host"), textEditor(QStringLiteral("HOST"), false));
    row(address, QStringLiteral("Port"), spinEditor(QStringLiteral("PORT")));
    QTreeWidgetItem* connectData = category(oracle, QStringLiteral("Connect Data"));
    row(connectData, QStringLiteral("Server"),
        listEditor(QStringLiteral("SERVER"), {QString(), QStringLiteral("DEDICATED")}));
    row(connectData, QStringLiteral("Service Name"),
        listEditor(QStringLiteral("SERVICE_NAME"), serviceNames));
    row(connectData, QStringLiteral("SID"), listEditor(QStringLiteral("SID"), serviceNames));
    cxDBVerticalGrid->expandAll();

    auto* ok = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                               QStringLiteral("&Ok"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    // Push buttons in a dialog are auto-default; without this, Enter in an editor would press one.
    ok->setAutoDefault(false);
    auto* cancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                   QStringLiteral("&Cancelar"), this);
    cancel->setObjectName(QStringLiteral("btnCancelar"));
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &TFFormTNSEditorEditar::accept);
    connect(cancel, &QPushButton::clicked, this, &TFFormTNSEditorEditar::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(cxDBVerticalGrid, 1);
    layout->addLayout(buttons);
    setFixedSize(QSize(567, 235).expandedTo(sizeHint()));
}

QString TFFormTNSEditorEditar::defaultNetServiceName()
{
    return QStringLiteral("NUEVO_TNS");
}

QTreeWidgetItem* TFFormTNSEditorEditar::category(QTreeWidgetItem* parent, const QString& caption)
{
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent, QStringList{caption})
                                   : new QTreeWidgetItem(cxDBVerticalGrid, QStringList{caption});
    item->setFirstColumnSpanned(true);
    item->setSizeHint(0, QSize(0, rowHeight));
    QFont bold = font();
    bold.setBold(true);
    item->setFont(0, bold);
    const QBrush shade(palette().color(QPalette::Button));
    item->setBackground(0, shade);
    item->setBackground(1, shade);
    return item;
}

QTreeWidgetItem* TFFormTNSEditorEditar::row(QTreeWidgetItem* parent, const QString& caption,
                                            QWidget* editor)
{
    auto* item = new QTreeWidgetItem(parent, QStringList{caption});
    editor->setFixedHeight(rowHeight);
    item->setSizeHint(0, QSize(0, rowHeight));
    // The tree takes ownership of the editor here; the factories create it without a parent.
    cxDBVerticalGrid->setItemWidget(item, 1, editor);
    return item;
}

QWidget* TFFormTNSEditorEditar::textEditor(const QString& field, bool upperCase)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("edt") + field);
    edit->setProperty(fieldProperty, field);
    edit->setFrame(false);
    // textEdited reports typing only, not setText, so neither the upper-case rewrite below nor
    // showRow re-enters this handler.
    connect(edit, &QLineEdit::textEdited, this,
            [this, edit, field, upperCase](const QString& text) {
                // setText moves the cursor to the end. Typing b between A and C gives AbC with the
                // cursor at 2; the text becomes ABC and the cursor goes back from 3 to 2.
                if (upperCase && text != text.toUpper()) {
                    const int cursor = edit->cursorPosition();
                    edit->setText(text.toUpper());
                    edit->setCursorPosition(cursor);
                }
                setField(field, edit->text());
            });
    return edit;
}

QWidget* TFFormTNSEditorEditar::listEditor(const QString& field, const QStringList& choices)
{
    auto* list = new QComboBox;
    list->setObjectName(QStringLiteral("cbb") + field);
    list->setProperty(fieldProperty, field);
    list->setEditable(true);
    list->setFrame(false);
    list->setInsertPolicy(QComboBox::NoInsert);
    list->addItems(choices);
    // Fires for typed text and picked items alike, and for changes made by code, which is why
    // showRow blocks signals.
    connect(list, &QComboBox::currentTextChanged, this,
            [this, field](const QString& text) { setField(field, text); });
    return list;
}

QWidget* TFFormTNSEditorEditar::spinEditor(const QString& field)
{
    auto* spin = new QSpinBox;
    spin->setObjectName(QStringLiteral("spn") + field);
    spin->setProperty(fieldProperty, field);
    // A spin box stops at 99 by default, which would cut 1521 down to 99.
    spin->setRange(0, INT_MAX);
    spin->setFrame(false);
    spin->setAlignment(Qt::AlignLeft);
    connect(spin, &QSpinBox::valueChanged, this,
            [this, field](int value) { setField(field, QString::number(value)); });
    return spin;
}

// Without an open table and a current row the change is dropped. The comparison is made on text,
// so writing 1521 over 1521 does not reach setValue.
void TFFormTNSEditorEditar::setField(const QString& field, const QString& value)
{
    if (!FDataSetOrigem.isOpen() || FDataSetOrigem.currentRow() < 0) {
        return;
    }
    const int index = FDataSetOrigem.fieldIndex(field);
    if (FDataSetOrigem.value(index).toString() != value) {
        FDataSetOrigem.setValue(index, value);
    }
}

void TFFormTNSEditorEditar::showEvent(QShowEvent* event)
{
    // A show event can come more than once; a second pass would insert another row for "I". The
    // insert comes before showRow, so that the editors show the defaults.
    if (!fShown) {
        fShown = true;
        runHandler([this] {
            if (FOperation == u"I") {
                insertDefaults();
            }
            showRow();
        });
    }
    QDialog::showEvent(event);
}

// Writes to the table, not to the editors, so showRow must follow. HOST and SID get no default
// here.
void TFFormTNSEditorEditar::insertDefaults()
{
    FDataSetOrigem.insert();
    const auto set = [this](const char* field, const QString& value) {
        FDataSetOrigem.setValue(FDataSetOrigem.fieldIndex(QString::fromLatin1(field)), value);
    };
    set("NAMETNS", defaultNetServiceName());
    set("PROTOCOL", QStringLiteral("TCP"));
    set("PORT", QStringLiteral("1521"));
    set("SERVICE_NAME", QStringLiteral("ORCL"));
    set("SERVER", QStringLiteral("DEDICATED"));
}

void TFFormTNSEditorEditar::showRow()
{
    // The search also returns inner widgets, such as the line edit within a combo box; they lack
    // the property and are skipped.
    for (QWidget* editor : findChildren<QWidget*>()) {
        const QString field = editor->property(fieldProperty).toString();
        if (field.isEmpty()) {
            continue;
        }
        const QString value = FDataSetOrigem.value(FDataSetOrigem.fieldIndex(field)).toString();
        // Filling must not write back: a PORT text that is no number shows as 0, yet the row keeps
        // its text until the user changes the spin box.
        const QSignalBlocker quiet(editor);
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            edit->setText(value);
            edit->setCursorPosition(0);
        } else if (auto* list = qobject_cast<QComboBox*>(editor)) {
            list->setCurrentText(value);
        } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
            spin->setValue(value.toInt());
        }
    }
}

// If post throws, QDialog::accept is not reached and the dialog is not closed as accepted. With no
// insert or edit pending there is nothing to post and the dialog just closes.
void TFFormTNSEditorEditar::accept()
{
    runHandler([this] {
        if (FDataSetOrigem.state() == TMemTable::State::Insert ||
            FDataSetOrigem.state() == TMemTable::State::Edit) {
            FDataSetOrigem.post();
        }
        QDialog::accept();
    });
}

// The table is told to cancel before the dialog closes, so this is done by the time exec returns.
void TFFormTNSEditorEditar::reject()
{
    FDataSetOrigem.cancel();
    QDialog::reject();
}
