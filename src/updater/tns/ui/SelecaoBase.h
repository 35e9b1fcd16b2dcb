#pragma once

#include "dbconfig/DatabaseSelection.h"
#include "records/OracleConnection.h"
#include "records/TNSEntry.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <exception>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TFormConfiguraIp;
class TOracleSession;

// "Configuración de base de datos": the user picks the net service name from the application's
// own TNS names file and the ERP schema of that database, sees the schema's configuration
// version, and confirms. A hidden DevOps mode shows the dialog's log and opens the TNS editor
// and the host configuration.
class TfSelecaoBase final : public QDialog {
    Q_OBJECT

public:
    // Shows the dialog prefilled from R (empty fields from the remembered choice). True when the
    // user confirmed: R then holds the chosen net service name, schema and update-service host.
    // When the dialog cannot be prepared it raises "Archivo TNSNAMES.ORA dañado o corrompido." for
    // a fault of the TNS file, the local store's own error for a store that cannot be used, and
    // otherwise a text that says the preparation failed, with the cause as detail.
    // With session given, a confirmation also hands over the dialog's logon to the chosen
    // database, so that the update goes on with it instead of logging on again.
    static bool getDefaultConnection(TSQLOracleConnection& R, bool aAbreParaSelecao,
                                     std::shared_ptr<TOracleSession>* session = nullptr);

    explicit TfSelecaoBase(QWidget* owner = nullptr);
    ~TfSelecaoBase() override;

    void initFromConnection(const TSQLOracleConnection& R);
    void AddLog(const QString& vsMsg);

    // The last validation message shown as a balloon and the control it points at.
    struct Balloon {
        QString text;
        QWidget* control = nullptr;
    };
    const Balloon& lastBalloon() const { return fBalloon; }
    // The messages the error indicator shows beside a control; empty when it is not marked.
    QString errorMark(const QWidget* control) const;
    TFormConfiguraIp& configuraIp() { return *fConfiguraIp; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TSQLOracleConnection& working();
    QLabel* markFor(QWidget* control);
    void loadTnsFile(const QString& path);
    bool loadServers(const QString& path, const QString& logonDatabase);
    // Runs a selection handler; once the dialog is shown, an error it raises is shown too.
    // Before that it is kept for the preparation to raise, never let through Qt's own code.
    void onSelectionChanged(void (TfSelecaoBase::*handler)());
    void cmbServidorChanged();
    void loadSchemas();
    void cmbSchemasChanged();
    void validateForm();
    void showBalloon(const QString& text, QWidget* control);
    void setDevOpsMode(bool on);
    void btnOKClick();
    void btnTNSEditorClick();
    void btnConfiguraIPClick();
    void btnLoadTnsClick();
    void btnSupportBundleClick();

    TDatabaseSelection fSelection;
    int FQtdeDobleClick = 0;
    TFormConfiguraIp* fConfiguraIp;
    Balloon fBalloon;
    QHash<const QWidget*, QLabel*> fMarks;
    // The marks' one picture, made once: each standard picture costs the dialog's start.
    QPixmap fMarkPicture;
    std::exception_ptr fPreparationError;

    QGroupBox* gbTNS;
    QLabel* ImageInstancia;
    QComboBox* cmbServidor;
    QLabel* lbInstanciaAtual;
    QComboBox* cmbSchemas;
    QLabel* lbVers;
    QPushButton* btnOK;
    QPushButton* SpeedButton2;
    QGroupBox* cxGroupDevOps;
    QPushButton* btnLoadTns;
    QPushButton* btnConfiguraIP;
    QPushButton* btnTNSEditor;
    QPushButton* btnSupportBundle;
    QPlainTextEdit* MemoLog;
};
