#include "tns/ui/FFormTNSEditor.h"

#include "MessageBoxRecorder.h"
#include "ModalDialogs.h"
#include "QtPrinting.h"
#include "TestFiles.h"
#include "TnsFiles.h"
#include "UnreadableFile.h"
#include "shared/widgets/FileDialogs.h"
#include "tns/MemTable.h"
#include "tns/TNSGenerico.h"
#include "tns/ui/FFormTNSEditorEditar.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

QByteArray entry(const char* name, const char* host, const char* service)
{
    TTNSGenerico tns(nullptr);
    tns.setNAMETNS(QString::fromLatin1(name));
    tns.setPROTOCOL(QStringLiteral("TCP"));
    tns.setHOST(QString::fromLatin1(host));
    tns.setPORT(QStringLiteral("1521"));
    tns.setSERVER(QStringLiteral("DEDICATED"));
    tns.setSERVICE_NAME(QString::fromLatin1(service));
    return tns.getFullDESCRIPTION().toUtf8() + "\r\n";
}

// One row as "NAMETNS|PROTOCOL|HOST|PORT|SERVER|SERVICE_NAME|SID".
QStringList rows(TMemTable& table)
{
    QStringList shown;
    for (int row = 0; row < table.recordCount(); ++row) {
        QStringList values;
        for (int field = 1; field < table.fields().size(); ++field) {
            values << table.data(table.index(row, field)).toString();
        }
        shown << values.join(u'|');
    }
    return shown;
}

QStringList fileRows(const QString& path)
{
    TListaTNSGenerico list(nullptr);
    list.LoadFromFile(path);
    QStringList shown;
    for (const TTNSGenerico* tns : list.ListaTNS()) {
        shown << QStringList{tns->NAMETNS(), tns->PROTOCOL(),     tns->HOST(), tns->PORT(),
                             tns->SERVER(),  tns->SERVICE_NAME(), tns->SID()}
                     .join(u'|');
    }
    return shown;
}

const QString prod = QStringLiteral("PROD|TCP|db1|1521|DEDICATED|ORCL|");
const QString test = QStringLiteral("TEST|TCP|db2|1521|DEDICATED|TESTDB|");
const QString fresh = QStringLiteral("NUEVO_TNS|TCP||1521|DEDICATED|ORCL|");

class FFormTNSEditor : public testing::Test {
protected:
    void SetUp() override
    {
        file = newTnsFile("editor", entry("PROD", "db1", "ORCL") + entry("TEST", "db2", "TESTDB"));
        editor.setFileName(file);
    }
    void TearDown() override { TFileDialogs::setAnswerer({}); }

    QAction* action(const char* name)
    {
        auto* found = editor.findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QTableView* grid() { return editor.findChild<QTableView*>(QStringLiteral("cxGrid")); }
    QString footer() { return editor.findChild<QLabel*>(QStringLiteral("footerCount"))->text(); }
    QString status(const char* panel)
    {
        return editor.findChild<QLabel*>(QString::fromLatin1(panel))->text();
    }
    void select(int row) { grid()->setCurrentIndex(grid()->model()->index(row, 1)); }

    // Runs an action that opens the entry dialog, and lets `act` fill it in and close it.
    void withEntryDialog(const char* actionName,
                         const std::function<void(TFFormTNSEditorEditar&)>& act)
    {
        bool shown = false;
        whenModalShown([&](QWidget* modal) {
            auto* dialog = qobject_cast<TFFormTNSEditorEditar*>(modal);
            ASSERT_NE(dialog, nullptr);
            shown = true;
            act(*dialog);
        });
        action(actionName)->trigger();
        EXPECT_TRUE(shown);
    }

    template <typename Widget>
    static Widget* editorOf(TFFormTNSEditorEditar& dialog, const char* name)
    {
        auto* found = dialog.findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static void click(TFFormTNSEditorEditar& dialog, const char* button)
    {
        editorOf<QPushButton>(dialog, button)->click();
    }

    QString file;
    TFFormTNSEditor editor{nullptr};
};

TEST_F(FFormTNSEditor, LoadsTheFileIntoTheGrid)
{
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("TNS Names Editor"));
    EXPECT_EQ(editor.FileName(), file);
    EXPECT_EQ(rows(editor.tbPrincipal()), (QStringList{prod, test}));
    EXPECT_EQ(footer(), QStringLiteral("2"));
    EXPECT_EQ(status("statusOperation"), QStringLiteral("Loaded"));
    EXPECT_TRUE(status("statusMessage").endsWith(QStringLiteral(" - ") + file));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d\\d\\D\\d\\d\\D\\d{4} \\d\\d\\D\\d\\d\\D\\d\\d - "))
            .match(status("statusMessage"))
            .hasMatch())
        << status("statusMessage").toStdString();

    QStringList captions;
    for (int column = 0; column < grid()->model()->columnCount(); ++column) {
        if (!grid()->isColumnHidden(column)) {
            captions << grid()->model()->headerData(column, Qt::Horizontal).toString();
        }
    }
    EXPECT_EQ(captions,
              (QStringList{QStringLiteral("Name"), QStringLiteral("Protocol"),
                           QStringLiteral("Host"), QStringLiteral("Port"), QStringLiteral("Server"),
                           QStringLiteral("Service Name"), QStringLiteral("SID")}));
    EXPECT_EQ(grid()->editTriggers(), QAbstractItemView::NoEditTriggers);

    QStringList tools;
    for (QAction* tool : editor.findChild<QToolBar*>()->actions()) {
        tools << tool->text() + (tool->isEnabled() ? QString() : QStringLiteral(" (off)"));
    }
    EXPECT_EQ(tools, (QStringList{QStringLiteral("Actualizar (off)"), QStringLiteral("Abrir"),
                                  QStringLiteral("Grabar"), QStringLiteral("Nuevo"),
                                  QStringLiteral("Editar"), QStringLiteral("Borrar")}));
}

TEST_F(FFormTNSEditor, AMissingFileGivesAnEmptyGrid)
{
    TFFormTNSEditor empty(nullptr);
    empty.setFileName(file + QStringLiteral(".missing"));
    EXPECT_EQ(empty.tbPrincipal().recordCount(), 0);
    EXPECT_EQ(empty.findChild<QLabel*>(QStringLiteral("footerCount"))->text(), QStringLiteral("0"));
    EXPECT_EQ(empty.findChild<QLabel*>(QStringLiteral("statusOperation"))->text(), QString());
}

TEST_F(FFormTNSEditor, NuevoInsertsAnEntryWithDefaultsAtTheCurrentRow)
{
    select(1);
    withEntryDialog("actNovo", [&](TFFormTNSEditorEditar& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Oracle TNS Name"));
        EXPECT_EQ(editorOf<QLineEdit>(dialog, "edtNAMETNS")->text(), QStringLiteral("NUEVO_TNS"));
        EXPECT_EQ(editorOf<QComboBox>(dialog, "cbbPROTOCOL")->currentText(), QStringLiteral("TCP"));
        EXPECT_EQ(editorOf<QSpinBox>(dialog, "spnPORT")->value(), 1521);
        EXPECT_EQ(editorOf<QComboBox>(dialog, "cbbSERVER")->currentText(),
                  QStringLiteral("DEDICATED"));
        EXPECT_EQ(editorOf<QComboBox>(dialog, "cbbSERVICE_NAME")->currentText(),
                  QStringLiteral("ORCL"));
        EXPECT_EQ(editor.tbPrincipal().state(), TMemTable::State::Insert);
        click(dialog, "btnOk");
    });
    EXPECT_EQ(rows(editor.tbPrincipal()), (QStringList{prod, fresh, test}));
    EXPECT_EQ(footer(), QStringLiteral("3"));
    EXPECT_EQ(editor.tbPrincipal().state(), TMemTable::State::Browse);

    withEntryDialog("actNovo",
                    [&](TFFormTNSEditorEditar& dialog) { click(dialog, "btnCancelar"); });
    EXPECT_EQ(rows(editor.tbPrincipal()), (QStringList{prod, fresh, test}));
    EXPECT_EQ(footer(), QStringLiteral("3"));
}

TEST_F(FFormTNSEditor, EditarChangesTheCurrentRowNamesInUpperCase)
{
    select(1);
    withEntryDialog("actEditar", [&](TFFormTNSEditorEditar& dialog) {
        auto* name = editorOf<QLineEdit>(dialog, "edtNAMETNS");
        EXPECT_EQ(name->text(), QStringLiteral("TEST"));
        name->clear();
        QTest::keyClicks(name, QStringLiteral("qa_db"));
        EXPECT_EQ(name->text(), QStringLiteral("QA_DB"));
        auto* host = editorOf<QLineEdit>(dialog, "edtHOST");
        host->selectAll();
        QTest::keyClicks(host, QStringLiteral("Db-Host.local"));
        auto* sid = editorOf<QComboBox>(dialog, "cbbSID");
        sid->setCurrentText(QStringLiteral("qasid"));
        auto* port = editorOf<QSpinBox>(dialog, "spnPORT");
        port->setValue(1600);
        EXPECT_EQ(editor.tbPrincipal().state(), TMemTable::State::Edit);
        click(dialog, "btnOk");
    });
    EXPECT_EQ(
        rows(editor.tbPrincipal()),
        (QStringList{prod, QStringLiteral("QA_DB|TCP|Db-Host.local|1600|DEDICATED|TESTDB|qasid")}));

    withEntryDialog("actEditar", [&](TFFormTNSEditorEditar& dialog) {
        editorOf<QLineEdit>(dialog, "edtNAMETNS")->clear();
        QTest::keyClicks(editorOf<QLineEdit>(dialog, "edtNAMETNS"), QStringLiteral("other"));
        click(dialog, "btnCancelar");
    });
    EXPECT_EQ(rows(editor.tbPrincipal()).last(),
              QStringLiteral("QA_DB|TCP|Db-Host.local|1600|DEDICATED|TESTDB|qasid"));
}

TEST_F(FFormTNSEditor, BorrarDeletesTheCurrentRowAtOnce)
{
    select(0);
    action("actBorrar")->trigger();
    EXPECT_EQ(rows(editor.tbPrincipal()), QStringList{test});
    EXPECT_EQ(footer(), QStringLiteral("1"));
    action("actBorrar")->trigger();
    action("actBorrar")->trigger();
    EXPECT_EQ(editor.tbPrincipal().recordCount(), 0);
    EXPECT_EQ(footer(), QStringLiteral("0"));
}

TEST_F(FFormTNSEditor, GrabarWritesTheRowsAndTheyLoadAgain)
{
    select(0);
    withEntryDialog("actNovo", [&](TFFormTNSEditorEditar& dialog) {
        auto* name = editorOf<QLineEdit>(dialog, "edtNAMETNS");
        name->clear();
        QTest::keyClicks(name, QStringLiteral("dev"));
        editorOf<QLineEdit>(dialog, "edtHOST")->setText(QString());
        QTest::keyClicks(editorOf<QLineEdit>(dialog, "edtHOST"), QStringLiteral("10.0.0.7"));
        click(dialog, "btnOk");
    });
    select(2);
    action("actBorrar")->trigger();
    action("actGravar")->trigger();
    const QString dev = QStringLiteral("DEV|TCP|10.0.0.7|1521|DEDICATED|ORCL|");
    EXPECT_EQ(fileRows(file), (QStringList{dev, prod}));
    EXPECT_EQ(status("statusOperation"), QStringLiteral("Saved"));

    TFFormTNSEditor again(nullptr);
    again.setFileName(file);
    EXPECT_EQ(rows(again.tbPrincipal()), (QStringList{dev, prod}));
}

TEST_F(FFormTNSEditor, GrabarOnAnEmptyTableWritesAnEmptyFile)
{
    for (int i = 0; i < 2; ++i) {
        action("actBorrar")->trigger();
    }
    action("actGravar")->trigger();
    EXPECT_EQ(readTestFile(file), QByteArray());
}

TEST_F(FFormTNSEditor, AbrirCancelledRebuildsFromTheLastLoadedEntries)
{
    int asked = 0;
    TFileDialogs::setAnswerer([&](const TFileDialogs::Request& request) {
        EXPECT_EQ(request.kind, TFileDialogs::Request::Kind::Open);
        EXPECT_EQ(request.filter, QString());
        EXPECT_EQ(request.proposed, QFileInfo(file).path());
        ++asked;
        return QString();
    });
    action("actBorrar")->trigger();
    withEntryDialog("actNovo", [&](TFFormTNSEditorEditar& dialog) { click(dialog, "btnOk"); });
    EXPECT_EQ(editor.tbPrincipal().recordCount(), 2);
    action("actAbrir")->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(rows(editor.tbPrincipal()), (QStringList{prod, test}));
    EXPECT_EQ(status("statusOperation"), QStringLiteral("Loaded"));
}

TEST_F(FFormTNSEditor, AbrirOnAFileThatCannotBeReadShowsWhyAndChangesNothing)
{
    const QString other = newTnsFile("other", entry("REMOTE", "db9", "RMT"), "other.ora");
    TFileDialogs::setAnswerer([&](const TFileDialogs::Request&) { return other; });
    action("actBorrar")->trigger();
    editor.show();
    {
        const MessageBoxRecorder boxes;
        const UnreadableFile unreadable(other);
        action("actAbrir")->trigger();
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].startsWith(other + QStringLiteral(": ")))
            << boxes.texts[0].toStdString();
    }
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(rows(editor.tbPrincipal()), QStringList{prod});
    EXPECT_EQ(status("statusOperation"), QStringLiteral("Loaded"));

    // The editor goes on: the entries last loaded are still there, and the file opens now.
    TFileDialogs::setAnswerer([](const TFileDialogs::Request&) { return QString(); });
    action("actAbrir")->trigger();
    EXPECT_EQ(rows(editor.tbPrincipal()), (QStringList{prod, test}));
    TFileDialogs::setAnswerer([&](const TFileDialogs::Request&) { return other; });
    action("actAbrir")->trigger();
    EXPECT_EQ(rows(editor.tbPrincipal()),
              QStringList{QStringLiteral("REMOTE|TCP|db9|1521|DEDICATED|RMT|")});
}

TEST_F(FFormTNSEditor, AbrirAnotherFileThenGrabarWritesTheEditorsOwnFile)
{
    const QString other = newTnsFile("other", entry("REMOTE", "db9", "RMT"), "other.ora");
    const QByteArray otherBefore = readTestFile(other);
    TFileDialogs::setAnswerer([&](const TFileDialogs::Request&) { return other; });
    action("actAbrir")->trigger();
    const QString remote = QStringLiteral("REMOTE|TCP|db9|1521|DEDICATED|RMT|");
    EXPECT_EQ(rows(editor.tbPrincipal()), QStringList{remote});
    EXPECT_EQ(status("statusOperation"), QStringLiteral("Opened"));
    EXPECT_TRUE(status("statusMessage").endsWith(other));
    EXPECT_EQ(editor.FileName(), file);

    action("actGravar")->trigger();
    EXPECT_EQ(fileRows(file), QStringList{remote});
    EXPECT_EQ(readTestFile(other), otherBefore);
}

TEST_F(FFormTNSEditor, EditingOrDoubleClickingAnEmptyGridDoesNothing)
{
    TFFormTNSEditor empty(nullptr);
    empty.setFileName(file + QStringLiteral(".missing"));
    empty.show();
    auto* emptyGrid = empty.findChild<QTableView*>(QStringLiteral("cxGrid"));
    QTest::mouseDClick(emptyGrid->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    empty.findChild<QAction*>(QStringLiteral("actEditar"))->trigger();
    empty.findChild<QAction*>(QStringLiteral("actBorrar"))->trigger();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(empty.tbPrincipal().recordCount(), 0);
}

TEST_F(FFormTNSEditor, DoubleClickingARowEditsIt)
{
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    bool shown = false;
    QString name;
    whenModalShown([&](QWidget* modal) {
        auto* dialog = qobject_cast<TFFormTNSEditorEditar*>(modal);
        ASSERT_NE(dialog, nullptr);
        shown = true;
        name = dialog->findChild<QLineEdit*>(QStringLiteral("edtNAMETNS"))->text();
        dialog->reject();
    });
    const QRect cell = grid()->visualRect(grid()->model()->index(0, 1));
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_TRUE(shown);
    EXPECT_EQ(name, QStringLiteral("PROD"));
}

} // namespace
