#pragma once

#include "dbconfig/ConnectionTest.h"
#include "records/OracleConnection.h"

#include <QDialog>

class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;

// The dialog in which the user chooses how the update-service address of a net service name
// and schema is derived: the default address, the host of the TNS entry, or a host and port of
// their own. It runs the connection test for the choice on screen and can store the choice in
// the local store.
class TFormConfiguraIp final : public QDialog {
    Q_OBJECT

public:
    explicit TFormConfiguraIp(QWidget* owner);

    // The configuration shown and edited. CarregaConfiguracao replaces its contents, so read it
    // afresh each time rather than keep a copy.
    TSQLOracleConnection& OracleConnection() { return fOracleConnection; }
    void setOracleConnection(const TSQLOracleConnection& record) { fOracleConnection = record; }
    // The host of the TNS entry, offered for "MISMO IP DEL TNS".
    const QString& TNSIp() const { return fTNSIP; }
    void setTNSIp(const QString& ip) { fTNSIP = ip; }

    // Loads the stored configuration of the record's net service name and schema and shows it.
    // When the local store cannot be read, the dialog is cleared and the error raised.
    void CarregaConfiguracao();
    // Shows no configuration: the record keeps its net service name and schema, nothing else.
    void clearConfiguration();
    // Takes the choice on screen into the record and stores it.
    void salvaConfiguracao();

    // How the connection tests opened from here run.
    void setConnectionTestOptions(const TConnectionTest::Options& options);

    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TTipoConfiguracao tipoConfiguracao() const;
    void cbbTipoConfiguracaoPropertiesEditValueChanged();
    // Reports "Puerto invalido." when the port field does not hold a whole number.
    bool edtPortaExit();
    void actConfirmarExecute();
    void actCancelarExecute();
    void actProbarExecute();

    TSQLOracleConnection fOracleConnection;
    QString fTNSIP;
    TConnectionTest::Options fTestOptions;

    QLineEdit* lbledtDatabase;
    QLineEdit* lbledtSchema;
    QComboBox* cbbTipoConfiguracao;
    QLineEdit* edtHostManual;
    QLineEdit* edtPorta;
    QAction* actConfirmar;
    QAction* actCancelar;
    QAction* actProbar;
    QPushButton* btnConfirmar;
    QPushButton* btnCancelar;
    QPushButton* btnCancelar1;
    bool fPicturesSet = false;
};
