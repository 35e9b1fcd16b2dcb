/*
 * Lets the user choose the Oracle server and the schema to work with, and hands the choice back
 * through getDefaultConnection. The TNS file fills the server list, a chosen server is logged on
 * to and fills the schema list, and a chosen schema brings its version and host configuration. The
 * connection being built lives in the host configuration dialog and is reached through working().
 * validateForm follows these steps and decides whether OK is enabled. The dialog is prepared
 * before it is shown; errors from the combo box handlers are held back until the end of that
 * preparation.
 */
#include "SelecaoBase.h"

#include "FFormTNSEditor.h"
#include "core/SupportBundle.h"
#include "dbconfig/ui/FormConfiguraIp.h"
#include "distribution/FileManager.h"
#include "distribution/VoltariSQLite.h"
#include "platform/UserFolders.h"
#include "records/DTPRegistry.h"
#include "shared/HandlerGuard.h"
#include "shared/MessageBox.h"
#include "shared/RunLog.h"
#include "shared/widgets/DialogOwner.h"
#include "shared/widgets/FileDialogs.h"
#include "shared/widgets/WindowFonts.h"
#include "tns/TNSApi.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>
#include <exception>
#include <stdexcept>
#include <utility>

namespace {

// What the version label shows while no server is chosen.
const QString versionDesignText = QStringLiteral("1.0.5.169");
constexpr int compactHeight = 225;
constexpr int devOpsHeight = 400;
constexpr int balloonMilliseconds = 2000;
// What the box says when the preparation fails for a reason that has no text of its own.
const QString preparationFailed =
    QStringLiteral("No se pudo preparar la selección de la base de datos.");

} // namespace

// Returns false when the user cancels, and R then stays as it was. On acceptance five fields of R
// are replaced, and the session is handed out too if the caller passed a pointer for it. A failed
// preparation throws and the dialog is not shown.
bool TfSelecaoBase::getDefaultConnection(TSQLOracleConnection& R, bool aAbreParaSelecao,
                                         std::shared_ptr<TOracleSession>* session)
{
    Q_UNUSED(aAbreParaSelecao) // the dialog is shown on every call
    TfSelecaoBase dialog(dialogOwner());
    // The box tells the true reason: the TNS text for a fault of the TNS file only.
    try {
        dialog.initFromConnection(R);
    } catch (const ETNSFileError& error) {
        // What is wrong with the file is for the support person.
        TRunLog::write(QStringLiteral("preparación de la selección: ") +
                       QString::fromUtf8(error.what()));
        throw std::runtime_error(damagedTnsFile.toStdString());
    } catch (const ELocalStoreInUse&) {
        // These two errors pass through with their own type. Their handlers stand before the one
        // for std::exception because handlers are tried in order, and that one would replace any
        // error derived from it.
        throw;
    } catch (const ELocalStoreUnusable&) {
        throw;
    } catch (const std::exception& error) {
        TRunLog::write(QStringLiteral("preparación de la selección: ") +
                       QString::fromUtf8(error.what()));
        throw std::runtime_error(
            (preparationFailed + QStringLiteral(" Detalle: ") + QString::fromUtf8(error.what()))
                .toStdString());
    } catch (...) {
        throw std::runtime_error(preparationFailed.toStdString());
    }
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    const TSQLOracleConnection& chosen = dialog.working();
    R.logonDatabase = chosen.logonDatabase;
    R.schema = chosen.schema;
    R.ip = chosen.ip;
    R.porta = chosen.porta;
    R.TipoConfiguracao = chosen.TipoConfiguracao;
    if (session != nullptr) {
        *session = dialog.fSelection.session();
    }
    return true;
}

// The log callback needs MemoLog, which is created only near the end of this body, so fSelection
// must not log before then. The signals of the two lists are connected after the widgets their
// handlers touch have been built.
TfSelecaoBase::TfSelecaoBase(QWidget* owner)
    : QDialog(owner)
    , fSelection([this](const QString& line) { AddLog(line); })
    , fConfiguraIp(new TFormConfiguraIp(this))
{
    setObjectName(QStringLiteral("fSelecaoBase"));
    setWindowTitle(QStringLiteral("Configuración de base de datos"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFont(dialogFont(8));

    gbTNS =
        new QGroupBox(QStringLiteral("Configuración de la instancia Oracle a inicializar"), this);
    gbTNS->setObjectName(QStringLiteral("gbTNS"));
    ImageInstancia = new QLabel(gbTNS);
    ImageInstancia->setObjectName(QStringLiteral("ImageInstancia"));
    ImageInstancia->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
    ImageInstancia->installEventFilter(this);
    cmbServidor = new QComboBox(gbTNS);
    cmbServidor->setObjectName(QStringLiteral("cmbServidor"));
    lbInstanciaAtual = new QLabel(QStringLiteral("Instancia Actual"), gbTNS);
    lbInstanciaAtual->setObjectName(QStringLiteral("lbInstanciaAtual"));
    auto* cxLabel1 =
        new QLabel(QStringLiteral("Seleccionar la única Instancia de este Cliente"), gbTNS);
    cxLabel1->setObjectName(QStringLiteral("cxLabel1"));
    auto* serverGrid = new QGridLayout(gbTNS);
    serverGrid->addWidget(ImageInstancia, 0, 0, 2, 1);
    serverGrid->addWidget(cxLabel1, 0, 1);
    serverGrid->addWidget(lbInstanciaAtual, 0, 2, Qt::AlignRight);
    serverGrid->addWidget(cmbServidor, 1, 1, 1, 2);
    serverGrid->addWidget(markFor(cmbServidor), 1, 3);
    serverGrid->setColumnStretch(1, 1);

    auto* cxGroupBox1 = new QGroupBox(QStringLiteral("Configuración de base de datos "), this);
    cxGroupBox1->setObjectName(QStringLiteral("cxGroupBox1"));
    auto* Label1 = new QLabel(QStringLiteral("Seleccione una base de datos"), cxGroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    cmbSchemas = new QComboBox(cxGroupBox1);
    cmbSchemas->setObjectName(QStringLiteral("cmbSchemas"));
    lbVers = new QLabel(versionDesignText, cxGroupBox1);
    lbVers->setObjectName(QStringLiteral("lbVers"));
    QFont versionFont = tahomaFont();
    versionFont.setPixelSize(19);
    versionFont.setBold(true);
    lbVers->setFont(versionFont);
    lbVers->setStyleSheet(QStringLiteral("color: #800000;"));
    lbVers->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbVers->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lbVers->setMinimumWidth(250);
    auto* schemaGrid = new QGridLayout(cxGroupBox1);
    schemaGrid->addWidget(Label1, 0, 0);
    schemaGrid->addWidget(cmbSchemas, 1, 0);
    schemaGrid->addWidget(markFor(cmbSchemas), 1, 1);
    schemaGrid->addWidget(lbVers, 0, 2, 2, 1);
    schemaGrid->addWidget(markFor(lbVers), 0, 3, 2, 1);
    schemaGrid->setColumnStretch(0, 1);

    btnOK = new QPushButton(QStringLiteral("&Ok"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    btnOK->setDefault(true);
    SpeedButton2 = new QPushButton(QStringLiteral("&Cancelar"), this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    SpeedButton2->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, guarded(this, &TfSelecaoBase::btnOKClick));
    connect(SpeedButton2, &QPushButton::clicked, this, &QDialog::reject);

    cxGroupDevOps = new QGroupBox(QStringLiteral("DevOps Config"), this);
    cxGroupDevOps->setObjectName(QStringLiteral("cxGroupDevOps"));
    btnLoadTns = new QPushButton(QStringLiteral("TNSNames"), cxGroupDevOps);
    btnLoadTns->setObjectName(QStringLiteral("btnLoadTns"));
    btnConfiguraIP = new QPushButton(QStringLiteral("Config IP"), cxGroupDevOps);
    btnConfiguraIP->setObjectName(QStringLiteral("btnConfiguraIP"));
    btnConfiguraIP->setToolTip(QStringLiteral("Configuración del IP"));
    btnTNSEditor = new QPushButton(QStringLiteral("TNS Editor"), cxGroupDevOps);
    btnTNSEditor->setObjectName(QStringLiteral("btnTNSEditor"));
    btnSupportBundle = new QPushButton(QStringLiteral("Soporte"), cxGroupDevOps);
    btnSupportBundle->setObjectName(QStringLiteral("btnSupportBundle"));
    btnSupportBundle->setToolTip(QStringLiteral("Guardar un paquete de soporte (registros, "
                                                "configuración, base local, repositorio)"));
    for (QPushButton* button : {btnLoadTns, btnConfiguraIP, btnTNSEditor, btnSupportBundle}) {
        button->setAutoDefault(false);
    }
    connect(btnLoadTns, &QPushButton::clicked, this, &TfSelecaoBase::btnLoadTnsClick);
    connect(btnConfiguraIP, &QPushButton::clicked, this,
            guarded(this, &TfSelecaoBase::btnConfiguraIPClick));
    connect(btnTNSEditor, &QPushButton::clicked, this,
            guarded(this, &TfSelecaoBase::btnTNSEditorClick));
    connect(btnSupportBundle, &QPushButton::clicked, this,
            guarded(this, &TfSelecaoBase::btnSupportBundleClick));
    auto* devOpsRow = new QHBoxLayout(cxGroupDevOps);
    devOpsRow->addWidget(btnLoadTns);
    devOpsRow->addWidget(btnConfiguraIP);
    devOpsRow->addWidget(btnTNSEditor);
    devOpsRow->addWidget(btnSupportBundle);
    devOpsRow->addStretch();

    MemoLog = new QPlainTextEdit(this);
    MemoLog->setObjectName(QStringLiteral("MemoLog"));
    MemoLog->setReadOnly(true);
    MemoLog->setFocusPolicy(Qt::NoFocus);
    MemoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(SpeedButton2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gbTNS);
    layout->addWidget(cxGroupBox1);
    layout->addLayout(buttons);
    layout->addWidget(cxGroupDevOps);
    layout->addWidget(MemoLog, 1);
    setFixedWidth(540);

    connect(cmbServidor, &QComboBox::currentTextChanged, lbInstanciaAtual, &QLabel::setText);
    connect(cmbServidor, &QComboBox::currentIndexChanged, this,
            [this] { onSelectionChanged(&TfSelecaoBase::cmbServidorChanged); });
    connect(cmbSchemas, &QComboBox::currentIndexChanged, this,
            [this] { onSelectionChanged(&TfSelecaoBase::cmbSchemasChanged); });

    btnOK->setEnabled(false);
    cmbSchemas->setEnabled(false);
    btnLoadTns->hide();
    btnConfiguraIP->hide();
    cmbServidor->show();
    setDevOpsMode(false);
    MemoLog->clear();
}

TfSelecaoBase::~TfSelecaoBase() = default;

TSQLOracleConnection& TfSelecaoBase::working()
{
    // The host configuration may replace its record whenever it reloads: always ask it.
    return fConfiguraIp->OracleConnection();
}

// Creates the error icon for a control and registers it under that control, where validateForm and
// errorMark look it up. The control must have its object name by now, as the icon's name is made
// from it: cmbServidor gives cmbServidorErrorMark.
QLabel* TfSelecaoBase::markFor(QWidget* control)
{
    auto* mark = new QLabel(control->parentWidget());
    mark->setObjectName(control->objectName() + QStringLiteral("ErrorMark"));
    if (fMarkPicture.isNull()) {
        fMarkPicture = style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(16, 16);
    }
    mark->setPixmap(fMarkPicture);
    mark->setFixedSize(16, 16);
    // Keeps its place in the layout while hidden, so that marking shifts nothing.
    QSizePolicy policy = mark->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    mark->setSizePolicy(policy);
    mark->hide();
    fMarks.insert(control, mark);
    return mark;
}

// Empty when the control has no mark or the mark is hidden. isHidden looks at the mark alone, so
// the answer also holds while the dialog is not on screen, when isVisible would be false.
QString TfSelecaoBase::errorMark(const QWidget* control) const
{
    const QLabel* mark = fMarks.value(control);
    return mark != nullptr && !mark->isHidden() ? mark->toolTip() : QString();
}

// Both values must be in place before loadTnsFile: logonDatabase picks the server there, and
// schema is looked up in the list that server brings. Values from R win; the registry is asked
// only for those left empty.
void TfSelecaoBase::initFromConnection(const TSQLOracleConnection& R)
{
    working().logonDatabase = R.logonDatabase;
    working().schema = R.schema;

    fSelection.prepare();
    if (working().logonDatabase.isEmpty()) {
        working().logonDatabase = TDTPRegistry::getDatabaseConection();
    }
    AddLog(QStringLiteral("LogonDatabase=") + working().logonDatabase);
    if (working().schema.isEmpty()) {
        working().schema = TDTPRegistry::getBaseDados();
    }
    AddLog(QStringLiteral("Schema=") + working().schema);
    AddLog(QStringLiteral("LoadTNSFile..."));
    loadTnsFile(fSelection.tnsFileName());
    // The lists were changed while the dialog was still hidden, so an error of their handlers was
    // kept rather than thrown. Clearing the pointer makes sure it is raised only once.
    if (fPreparationError) {
        std::rethrow_exception(std::exchange(fPreparationError, nullptr));
    }
    AddLog(QStringLiteral("Loaded!"));
}

// Replaces the server list with the entries of the file and selects the current logon database. A
// path outside the profile is only logged; lists, logon and buttons then stay as they are.
void TfSelecaoBase::loadTnsFile(const QString& path)
{
    if (!TDatabaseSelection::isInsideProfile(path)) {
        AddLog(QStringLiteral("Invalid TNS Path : ") + path);
        return;
    }
    fSelection.logOff();
    {
        // Clearing would announce an index change and run the handlers on half-emptied lists.
        const QSignalBlocker quiet(cmbSchemas);
        cmbSchemas->clear();
    }
    {
        const QSignalBlocker quiet(cmbServidor);
        cmbServidor->clear();
    }
    lbInstanciaAtual->clear();
    bool loaded = false;
    // Runs on every way out, also when loadServers throws; loaded is then still false and the
    // server list is disabled. That state is set before validateForm, because one of its rules
    // reads it.
    const auto settle = qScopeGuard([this, &loaded] {
        cmbServidor->setEnabled(loaded);
        // Choosing no server announces no change, and what the last server brought must go.
        if (cmbServidor->currentIndex() < 0) {
            cmbServidorChanged();
        }
        validateForm();
    });
    loaded = loadServers(path, working().logonDatabase);
}

// Returns whether there is a server to choose. The caller must have emptied the list, because the
// entries are appended, and item and entry numbers have to agree.
bool TfSelecaoBase::loadServers(const QString& path, const QString& logonDatabase)
{
    fSelection.readEntries(path);
    const QList<TTNSEntry>& entries = fSelection.entries();
    if (entries.isEmpty()) {
        TMessageBox::show(TMessageBox::Icon::Warning, windowTitle(),
                          QStringLiteral("Archivo TNSNAMES.ORA dañado.\r\nCorrija el archivo y "
                                         "vuelva a intentarlo."));
        AddLog(QStringLiteral("Decoded"));
        return false;
    }
    const int selected = fSelection.entryIndex(logonDatabase);
    {
        // Filling the list selects nothing: the selection below is what counts.
        const QSignalBlocker quiet(cmbServidor);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            cmbServidor->addItem(entries[i].description, QVariant::fromValue(i));
        }
        // Adding to an empty combo box selects its first item by itself. Without going back to -1,
        // choosing entry 0 below would change nothing, and cmbServidorChanged would not run.
        cmbServidor->setCurrentIndex(-1);
    }
    // Runs cmbServidorChanged at once when the index changes, so logon and schema list are dealt
    // with before the next line.
    cmbServidor->setCurrentIndex(selected);
    AddLog(QStringLiteral("cmbServidor.Properties.Items.Count = ") +
           QString::number(cmbServidor->count()));
    // A sole server is taken without asking: one entry that does not match leaves -1 and becomes
    // 0. With two or more the user has to choose.
    if (cmbServidor->count() == 1 && cmbServidor->currentIndex() < 0) {
        cmbServidor->setCurrentIndex(0);
        AddLog(QStringLiteral("cmbServidor.ItemIndex Set Automatically"));
    }
    AddLog(QStringLiteral("Decoded"));
    return cmbServidor->count() > 0;
}

void TfSelecaoBase::onSelectionChanged(void (TfSelecaoBase::*handler)())
{
    // Until the dialog is shown its preparation runs, whose errors getDefaultConnection reports.
    // The handler runs inside a signal of a combo box: an error must not unwind through Qt,
    // which is not built for it and leaves its own state behind half-done.
    if (!isVisible()) {
        try {
            (this->*handler)();
        } catch (...) {
            // The first error is kept and later ones are dropped; initFromConnection throws it.
            if (!fPreparationError) {
                fPreparationError = std::current_exception();
            }
        }
        return;
    }
    runHandler([this, handler] { (this->*handler)(); });
}

// Brings the form in line with the chosen server. The old logon goes first, whatever comes next.
// With no server, the schema list, version and host configuration are reset; otherwise the entry
// is logged on to and its schemas are listed.
void TfSelecaoBase::cmbServidorChanged()
{
    fSelection.logOff();
    cmbSchemas->setEnabled(!cmbServidor->currentText().isEmpty());
    if (!cmbSchemas->isEnabled()) {
        {
            const QSignalBlocker quiet(cmbSchemas);
            cmbSchemas->clear();
        }
        lbVers->setText(versionDesignText);
        fConfiguraIp->clearConfiguration();
        validateForm();
        return;
    }
    const int entry = cmbServidor->currentData().toInt();
    working().logonDatabase = fSelection.entries().at(entry).value;
    const std::optional<QString> refused = fSelection.logOn(entry);
    // The entry's host is the address "the same host as the TNS entry" stands for.
    fConfiguraIp->setTNSIp(fSelection.tnsHost());
    // A refusal is text to show, not an exception. loadSchemas still runs after it, so that the
    // schemas of the previous server do not stay in the list.
    if (refused) {
        TMessageBox::show(TMessageBox::Icon::None, QCoreApplication::applicationName(), *refused);
    }
    loadSchemas();
    validateForm();
}

void TfSelecaoBase::loadSchemas()
{
    // A database whose list cannot be read offers no schema; the error is raised once the
    // dialog shows that.
    QStringList schemas;
    std::exception_ptr failure;
    try {
        schemas = fSelection.schemas();
    } catch (...) {
        failure = std::current_exception();
    }
    {
        // The schema is taken up once, below: announcing the new index as well would read its
        // version and host configuration twice.
        const QSignalBlocker quiet(cmbSchemas);
        cmbSchemas->clear();
        cmbSchemas->addItems(schemas);
        // findText needs the exact name, case included. If the stored schema is X and the list
        // holds A and B, it gives -1; nothing is selected, although addItems had selected A.
        cmbSchemas->setCurrentIndex(cmbSchemas->findText(working().schema));
    }
    // Called by hand because the signal was blocked; it also clears what the last schema left when
    // the new list is empty.
    cmbSchemasChanged();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void TfSelecaoBase::cmbSchemasChanged()
{
    // Validates on every way out: the early return, the normal end and an exception from the
    // configuration.
    const auto validate = qScopeGuard([this] { validateForm(); });
    // The error text stands first and is replaced only by a version that was read, so a failure
    // leaves it and validateForm keeps OK disabled.
    lbVers->setText(baseConErrores);
    const QString schema = cmbSchemas->currentText();
    if (schema.isEmpty()) {
        fConfiguraIp->clearConfiguration();
        return;
    }
    try {
        lbVers->setText(fSelection.schemaVersion(schema));
        // Comes after the version, so a schema whose version cannot be read does not replace the
        // stored one.
        working().schema = schema;
    } catch (const std::exception&) {
        // An unreadable version is shown as such.
    }
    fConfiguraIp->CarregaConfiguracao();
}

// Checks all rules instead of stopping at the first. With no server in a disabled list, the tool
// tip on the server's mark holds two lines, one per failed rule. OK and btnConfiguraIP are enabled
// only when all four rules hold.
void TfSelecaoBase::validateForm()
{
    // One condition of the form, evaluated while the table is built. A null balloonAt means that a
    // failure shows just the mark.
    struct Rule {
        bool holds;
        QWidget* marked;
        QString message;
        QWidget* balloonAt;
    };
    const Rule rules[] = {
        {cmbServidor->currentIndex() > -1, cmbServidor,
         QStringLiteral("Seleccione la instancia Oracle a ser inicializada"), nullptr},
        {cmbServidor->isEnabled(), cmbServidor,
         QStringLiteral("Haga click en configurar para seleccionar o tnsnames"), nullptr},
        {cmbSchemas->currentIndex() > -1, cmbSchemas,
         QStringLiteral("Seleccione una base de datos!"), cmbSchemas},
        {lbVers->text() != baseConErrores, lbVers, baseConErrores, lbVers},
    };
    QHash<QWidget*, QStringList> messages;
    bool valid = true;
    for (const Rule& rule : rules) {
        if (rule.holds) {
            continue;
        }
        valid = false;
        messages[rule.marked].append(rule.message);
        // Only one balloon can be seen at a time. With a server but no schema both the schema and
        // the version rule fail, and the version balloon, shown last, remains.
        if (rule.balloonAt != nullptr) {
            showBalloon(rule.message, rule.balloonAt);
        }
    }
    for (auto it = fMarks.cbegin(); it != fMarks.cend(); ++it) {
        const QStringList found = messages.value(const_cast<QWidget*>(it.key()));
        it.value()->setToolTip(found.join(u'\n'));
        it.value()->setVisible(!found.isEmpty());
    }
    btnOK->setEnabled(valid);
    btnConfiguraIP->setEnabled(valid);
}

// Recorded even while the dialog is hidden, when no tool tip is shown. A control of 200 by 20
// pixels gets its balloon at the local point (100, 20), below its middle.
void TfSelecaoBase::showBalloon(const QString& text, QWidget* control)
{
    fBalloon = {text, control};
    if (isVisible()) {
        QToolTip::showText(control->mapToGlobal(QPoint(control->width() / 2, control->height())),
                           text, control, QRect(), balloonMilliseconds);
    }
}

void TfSelecaoBase::setDevOpsMode(bool on)
{
    MemoLog->setVisible(on);
    cxGroupDevOps->setVisible(on);
    setFixedHeight(on ? devOpsHeight : compactHeight);
    if (on) {
        AddLog(QStringLiteral("DevOps Access Granted -v24.6.24- "));
    }
}

// Lines are collected while the log is hidden too, so the steps of the preparation can be read
// once setDevOpsMode shows it.
void TfSelecaoBase::AddLog(const QString& vsMsg)
{
    MemoLog->appendPlainText(
        QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")) +
        QStringLiteral(" - ") + vsMsg);
}

void TfSelecaoBase::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    AddLog(QStringLiteral("LocalUserName=") + QString::fromStdString(platform::userName()));
}

void TfSelecaoBase::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The event comes for gaining and losing the active state; only the gain counts. Checking
    // again then shows the balloon that was held back during preparation, or that vanished while
    // another window was in front.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        validateForm();
    }
}

bool TfSelecaoBase::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ImageInstancia && event->type() == QEvent::MouseButtonDblClick) {
        // Double clicks 1 to 3 are only counted; from the fourth on the tools and the log are
        // shown. No time limit between them is checked.
        if (++FQtdeDobleClick > 3) {
            btnLoadTns->show();
            btnConfiguraIP->show();
            cmbServidor->show();
            setDevOpsMode(true);
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Remembering comes first: if it throws, accept is not reached and the dialog stays open.
void TfSelecaoBase::btnOKClick()
{
    TDatabaseSelection::remember(working().logonDatabase, working().schema);
    accept();
}

// Edits the default TNS file and reads it again whatever the editor's exec returns. The path is
// taken once, so the editor and the reload use the same file.
void TfSelecaoBase::btnTNSEditorClick()
{
    fSelection.useDefaultTnsFile();
    const QString path = fSelection.tnsFileName();
    {
        TFFormTNSEditor editor(this);
        editor.setFileName(path);
        editor.exec();
    }
    AddLog(QStringLiteral("Reload:") + path);
    loadTnsFile(path);
    // loadTnsFile returns without validating when it refuses the path; this call covers that case.
    validateForm();
}

void TfSelecaoBase::btnConfiguraIPClick()
{
    fConfiguraIp->exec();
}

void TfSelecaoBase::btnSupportBundleClick()
{
    const QString zip = TFileDialogs::getSaveFileName(
        this, QStringLiteral("Guardar paquete de soporte"), TSupportBundle::defaultFileName(),
        QStringLiteral("Archivos zip (*.zip)"), QStringLiteral("zip"));
    if (zip.isEmpty()) {
        return;
    }
    // The success message follows the write, so a write that throws is not reported as saved.
    TSupportBundle::write(zip, TFileManager());
    const QString saved =
        QStringLiteral("Paquete de soporte guardado en: ") + QDir::toNativeSeparators(zip);
    AddLog(saved);
    TMessageBox::show(TMessageBox::Icon::Information, windowTitle(), saved);
}

// Loads nothing; it only logs a line that points to the TNS Editor.
void TfSelecaoBase::btnLoadTnsClick()
{
    AddLog(QStringLiteral("Opción no más disponible - Utilice el TNS Editor"));
}
