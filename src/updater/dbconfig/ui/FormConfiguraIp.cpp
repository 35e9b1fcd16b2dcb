#include "FormConfiguraIp.h"

#include "FormTestaConexao.h"
#include "dbconfig/HostConfiguration.h"
#include "records/TrimmedText.h"
#include "records/VoltariSettings.h"
#include "shared/HandlerGuard.h"
#include "shared/MessageBox.h"
#include "shared/widgets/ActionButton.h"
#include "shared/widgets/WindowFonts.h"

#include <QAction>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// A read-only, upper-case edit with its caption above it.
QLineEdit* labelledEdit(QWidget* parent, QGridLayout* grid, int column, const char* name,
                        const QString& caption)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::ClickFocus);
    auto* label = new QLabel(caption, parent);
    label->setBuddy(edit);
    grid->addWidget(label, 0, column);
    grid->addWidget(edit, 1, column);
    return edit;
}

QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* shown = new QLabel(text, parent);
    shown->setObjectName(QString::fromLatin1(name));
    return shown;
}

} // namespace

TFormConfiguraIp::TFormConfiguraIp(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FormConfiguraIp"));
    setWindowTitle(QStringLiteral("Configuración de Conexión al Solvane"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFont(dialogFont(8));

    // Their pictures come when the dialog first shows (setVisible).
    actConfirmar = namedAction(this, "actConfirmar", QStringLiteral("Con&firmar"));
    actCancelar = namedAction(this, "actCancelar", QStringLiteral("&Cancelar"));
    actProbar = namedAction(this, "actProbar", QStringLiteral("&Probar"));
    connect(actConfirmar, &QAction::triggered, this,
            guarded(this, &TFormConfiguraIp::actConfirmarExecute));
    connect(actCancelar, &QAction::triggered, this, &TFormConfiguraIp::actCancelarExecute);
    connect(actProbar, &QAction::triggered, this,
            guarded(this, &TFormConfiguraIp::actProbarExecute));

    auto* groupDatabase1 = new QGroupBox(QStringLiteral("Datos del Oracle"), this);
    groupDatabase1->setObjectName(QStringLiteral("groupDatabase1"));
    groupDatabase1->setFixedHeight(73);
    auto* databaseGrid = new QGridLayout(groupDatabase1);
    databaseGrid->setVerticalSpacing(2);
    lbledtDatabase =
        labelledEdit(groupDatabase1, databaseGrid, 0, "lbledtDatabase", QStringLiteral("Database"));
    lbledtSchema =
        labelledEdit(groupDatabase1, databaseGrid, 1, "lbledtSchema", QStringLiteral("Schema"));

    auto* groupDatabase2 = new QGroupBox(QStringLiteral("Configuración del IP"), this);
    groupDatabase2->setObjectName(QStringLiteral("groupDatabase2"));
    auto* hostGrid = new QGridLayout(groupDatabase2);
    cbbTipoConfiguracao = new QComboBox(groupDatabase2);
    cbbTipoConfiguracao->setObjectName(QStringLiteral("cbbTipoConfiguracao"));
    for (const TTipoConfiguracao type :
         {TTipoConfiguracao::tpAutomatica, TTipoConfiguracao::tpTNS, TTipoConfiguracao::tpManual}) {
        cbbTipoConfiguracao->addItem(THostConfiguration::typeName(type), static_cast<int>(type));
    }
    cbbTipoConfiguracao->setCurrentIndex(-1);
    edtHostManual = new QLineEdit(groupDatabase2);
    edtHostManual->setObjectName(QStringLiteral("edtHostManual"));
    edtHostManual->setAlignment(Qt::AlignCenter);
    edtPorta = new QLineEdit(groupDatabase2);
    edtPorta->setObjectName(QStringLiteral("edtPorta"));
    edtPorta->setAlignment(Qt::AlignCenter);
    edtPorta->installEventFilter(this);
    hostGrid->addWidget(label(groupDatabase2, "lblTipoConfiguracao1",
                              QStringLiteral("Tipo de Configuración del Host")),
                        0, 0);
    hostGrid->addWidget(cbbTipoConfiguracao, 0, 1, 1, 3);
    hostGrid->addWidget(
        label(groupDatabase2, "lblTipoConfiguracao2", QStringLiteral("Dirección Ip")), 1, 0);
    hostGrid->addWidget(edtHostManual, 1, 1);
    hostGrid->addWidget(label(groupDatabase2, "lblTipoConfiguracao3", QStringLiteral("Puerto")), 1,
                        2);
    hostGrid->addWidget(edtPorta, 1, 3);
    hostGrid->setColumnStretch(1, 3);
    hostGrid->setColumnStretch(3, 1);
    connect(cbbTipoConfiguracao, &QComboBox::currentIndexChanged, this,
            &TFormConfiguraIp::cbbTipoConfiguracaoPropertiesEditValueChanged);

    btnConfirmar = new TActionButton(actConfirmar, this);
    btnConfirmar->setObjectName(QStringLiteral("btnConfirmar"));
    btnConfirmar->setVisible(false);
    connect(btnConfirmar, &QPushButton::clicked, this, &QDialog::accept);
    btnCancelar = new TActionButton(actCancelar, this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar1 = new TActionButton(actProbar, this);
    btnCancelar1->setObjectName(QStringLiteral("btnCancelar1"));
    btnCancelar1->setAutoDefault(false);
    btnCancelar->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnConfirmar);
    buttons->addWidget(btnCancelar1);
    buttons->addWidget(btnCancelar);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(groupDatabase1);
    layout->addWidget(groupDatabase2, 1);
    layout->addLayout(buttons);
    clearConfiguration();
}

void TFormConfiguraIp::setVisible(bool visible)
{
    // The selection dialog makes this dialog at every start and most runs never show it: the
    // style's pictures, about a millisecond each, are taken when it first shows, and the size
    // that fits them with it.
    if (visible && !fPicturesSet) {
        fPicturesSet = true;
        actConfirmar->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
        actCancelar->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
        actProbar->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
        const QStyle::StandardPixmap kinds[] = {QStyle::SP_ComputerIcon, QStyle::SP_DriveNetIcon,
                                                QStyle::SP_FileDialogDetailedView};
        for (int index = 0; index < cbbTipoConfiguracao->count(); ++index) {
            const int kind = cbbTipoConfiguracao->itemData(index).toInt();
            cbbTipoConfiguracao->setItemIcon(index, style()->standardIcon(kinds[kind]));
        }
        setFixedSize(QSize(419, 193).expandedTo(sizeHint()));
    }
    QDialog::setVisible(visible);
}

void TFormConfiguraIp::setConnectionTestOptions(const TConnectionTest::Options& options)
{
    fTestOptions = options;
}

TTipoConfiguracao TFormConfiguraIp::tipoConfiguracao() const
{
    // Nothing chosen yet reads as the default.
    return static_cast<TTipoConfiguracao>(qMax(cbbTipoConfiguracao->currentData().toInt(), 0));
}

void TFormConfiguraIp::cbbTipoConfiguracaoPropertiesEditValueChanged()
{
    const TTipoConfiguracao type = tipoConfiguracao();
    const THostConfiguration::Fields fields =
        THostConfiguration::fieldsForType(type, fOracleConnection, fTNSIP);
    edtHostManual->setEnabled(fields.editable);
    edtPorta->setEnabled(fields.editable);
    edtHostManual->setText(fields.host);
    edtPorta->setText(fields.port);
}

bool TFormConfiguraIp::edtPortaExit()
{
    if (THostConfiguration::isValidPort(edtPorta->text())) {
        return true;
    }
    TMessageBox::showError(QStringLiteral("Puerto invalido."));
    return false;
}

bool TFormConfiguraIp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtPorta && event->type() == QEvent::FocusOut) {
        // Only a move to another control of this dialog leaves the field; switching windows
        // or opening a menu does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
            reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason ||
            reason == Qt::OtherFocusReason) {
            edtPortaExit();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormConfiguraIp::CarregaConfiguracao()
{
    try {
        fOracleConnection = THostConfiguration::load(fOracleConnection, fTNSIP);
    } catch (...) {
        // What was shown belongs to another database or schema.
        clearConfiguration();
        throw;
    }
    cbbTipoConfiguracao->setCurrentIndex(
        cbbTipoConfiguracao->findData(static_cast<int>(fOracleConnection.TipoConfiguracao)));
    edtHostManual->setText(trimmedText(fOracleConnection.ip));
    edtPorta->setText(QString::number(fOracleConnection.porta));
    lbledtDatabase->setText(fOracleConnection.logonDatabase.toUpper());
    lbledtSchema->setText(fOracleConnection.schema.toUpper());
    if (fOracleConnection.TipoConfiguracao == TTipoConfiguracao::tpAutomatica) {
        edtHostManual->clear();
        edtPorta->clear();
    }
}

void TFormConfiguraIp::clearConfiguration()
{
    TSQLOracleConnection cleared;
    cleared.logonDatabase = fOracleConnection.logonDatabase;
    cleared.schema = fOracleConnection.schema;
    fOracleConnection = cleared;
    cbbTipoConfiguracao->setCurrentIndex(-1);
    edtHostManual->setEnabled(true);
    edtPorta->setEnabled(true);
    edtHostManual->clear();
    edtPorta->setText(QString::number(TVoltariSettings::defaultServicePort));
    lbledtDatabase->clear();
    lbledtSchema->clear();
}

void TFormConfiguraIp::salvaConfiguracao()
{
    THostConfiguration::save(fOracleConnection, tipoConfiguracao(), edtHostManual->text(),
                             edtPorta->text());
}

void TFormConfiguraIp::actConfirmarExecute()
{
    salvaConfiguracao();
}

void TFormConfiguraIp::actCancelarExecute()
{
    reject();
}

void TFormConfiguraIp::actProbarExecute()
{
    TFormTestaConexao test(this, fOracleConnection, tipoConfiguracao(), edtHostManual->text(),
                           edtPorta->text(), fTestOptions);
    test.exec();
}
