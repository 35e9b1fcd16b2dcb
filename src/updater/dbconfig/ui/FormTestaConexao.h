#pragma once

#include "dbconfig/ConnectionTest.h"
#include "records/OracleConnection.h"

#include <QDialog>

class QAction;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;

// "Prueba de Servicio": runs the connection test of the host configuration on screen as soon
// as it is shown, and again on request; shows each step's state, the overall state and the log,
// which the user can save.
class TFormTestaConexao final : public QDialog {
    Q_OBJECT

public:
    // `record` is the host configuration dialog's record itself: the test writes the type, and
    // for the two non-default types the host and port, into it. A port that is not a whole
    // number raises std::invalid_argument and no dialog is made.
    TFormTestaConexao(QWidget* owner, TSQLOracleConnection& record, TTipoConfiguracao type,
                      const QString& host, const QString& port,
                      TConnectionTest::Options options = {});

    TConnectionTest& teste() { return *fTeste; }

    // Runs the test; an error it raises is shown.
    void executaTeste();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void actProbarExecute();
    void actGravarLogExecute();
    void actCloseExecute();
    void showLog();
    void showActivities();
    void AtualizaStatus(TConnectionTest::State state);

    TConnectionTest* fTeste;
    bool fStarted = false;

    QLineEdit* edtHost;
    QTreeWidget* cxTreeList;
    QPlainTextEdit* memoLog;
    QToolButton* btnStatus;
    QAction* actProbar;
    QAction* actGravarLog;
    QAction* actClose;
    QPushButton* btnProbar1;
    QPushButton* btnProbar;
    QPushButton* btnGravarLog;
};
