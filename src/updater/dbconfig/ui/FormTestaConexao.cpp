#include "FormTestaConexao.h"

#include "StateImages.h"
#include "dbconfig/WebBrowser.h"
#include "shared/HandlerGuard.h"
#include "shared/widgets/ActionButton.h"
#include "shared/widgets/FileDialogs.h"
#include "shared/widgets/WindowFonts.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString statusCaption(TConnectionTest::State state)
{
    switch (state) {
    case TConnectionTest::Failed:
        return QStringLiteral("Error");
    case TConnectionTest::Passed:
        return QStringLiteral("Éxito");
    case TConnectionTest::Running:
        return QStringLiteral("Ejecutando");
    case TConnectionTest::NotRun:
        break;
    }
    return {};
}

} // namespace

TFormTestaConexao::TFormTestaConexao(QWidget* owner, TSQLOracleConnection& record,
                                     TTipoConfiguracao type, const QString& host,
                                     const QString& port, TConnectionTest::Options options)
    : QDialog(owner)
    , fTeste(new TConnectionTest(record, type, host, port, std::move(options), this))
{
    setObjectName(QStringLiteral("FormTestaConexao"));
    setWindowTitle(QStringLiteral("Prueba de Servicio"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFont(dialogFont(8));

    actProbar =
        namedAction(this, "actProbar", QStyle::SP_BrowserReload, QStringLiteral("&Reintentar"));
    actGravarLog = namedAction(this, "actGravarLog", QStyle::SP_DialogSaveButton,
                               QStringLiteral("Grabar Log"));
    actClose =
        namedAction(this, "actClose", QStyle::SP_DialogCloseButton, QStringLiteral("Cerrar"));
    connect(actProbar, &QAction::triggered, this, &TFormTestaConexao::actProbarExecute);
    connect(actGravarLog, &QAction::triggered, this,
            guarded(this, &TFormTestaConexao::actGravarLogExecute));
    connect(actClose, &QAction::triggered, this, &TFormTestaConexao::actCloseExecute);

    auto* groupDatabase1 = new QGroupBox(QStringLiteral("Local del Servicio"), this);
    groupDatabase1->setObjectName(QStringLiteral("groupDatabase1"));
    groupDatabase1->setFixedHeight(57);
    edtHost = new QLineEdit(fTeste->hostText(), groupDatabase1);
    edtHost->setObjectName(QStringLiteral("edtHost"));
    edtHost->setReadOnly(true);
    edtHost->setFrame(false);
    edtHost->setAlignment(Qt::AlignCenter);
    edtHost->setFocusPolicy(Qt::NoFocus);
    edtHost->setCursor(Qt::PointingHandCursor);
    edtHost->setCursorPosition(0);
    QFont link = edtHost->font();
    link.setUnderline(true);
    edtHost->setFont(link);
    QPalette linkColours = edtHost->palette();
    linkColours.setColor(QPalette::Base, palette().color(QPalette::Window));
    linkColours.setColor(QPalette::Text, palette().color(QPalette::Link));
    edtHost->setPalette(linkColours);
    edtHost->installEventFilter(this);
    auto* hostLayout = new QVBoxLayout(groupDatabase1);
    hostLayout->addWidget(edtHost);

    auto* groupDatabase2 = new QGroupBox(QStringLiteral("Actividades"), this);
    groupDatabase2->setObjectName(QStringLiteral("groupDatabase2"));
    cxTreeList = new QTreeWidget(groupDatabase2);
    cxTreeList->setObjectName(QStringLiteral("cxTreeList"));
    cxTreeList->setColumnCount(1);
    cxTreeList->setHeaderHidden(true);
    cxTreeList->setRootIsDecorated(false);
    cxTreeList->setFocusPolicy(Qt::NoFocus);
    cxTreeList->setSelectionMode(QAbstractItemView::NoSelection);
    cxTreeList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cxTreeList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cxTreeList->setIconSize(QSize(16, 16));
    btnStatus = new QToolButton(groupDatabase2);
    btnStatus->setObjectName(QStringLiteral("btnStatus"));
    btnStatus->setAutoRaise(true);
    btnStatus->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    btnStatus->setIconSize(QSize(32, 32));
    btnStatus->setFocusPolicy(Qt::NoFocus);
    btnStatus->setMinimumWidth(84);
    QFont bold = btnStatus->font();
    bold.setBold(true);
    btnStatus->setFont(bold);
    memoLog = new QPlainTextEdit(groupDatabase2);
    memoLog->setObjectName(QStringLiteral("memoLog"));
    memoLog->setReadOnly(true);
    memoLog->setFixedHeight(91);
    memoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* activities = new QHBoxLayout;
    activities->addWidget(cxTreeList, 1);
    activities->addWidget(btnStatus, 0, Qt::AlignCenter);
    auto* groupLayout = new QVBoxLayout(groupDatabase2);
    groupLayout->addLayout(activities, 1);
    groupLayout->addWidget(memoLog);

    btnProbar1 = new TActionButton(actProbar, this);
    btnProbar1->setObjectName(QStringLiteral("btnProbar1"));
    btnProbar = new TActionButton(actGravarLog, this);
    btnProbar->setObjectName(QStringLiteral("btnProbar"));
    btnGravarLog = new TActionButton(actClose, this);
    btnGravarLog->setObjectName(QStringLiteral("btnGravarLog"));
    // The log's button carries the modal result OK: the dialog closes after it, also when the
    // user cancelled the save.
    connect(btnProbar, &QPushButton::clicked, this, &QDialog::accept);
    for (QPushButton* button : {btnProbar1, btnProbar, btnGravarLog}) {
        button->setAutoDefault(false);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnProbar1);
    buttons->addStretch();
    buttons->addWidget(btnProbar);
    buttons->addWidget(btnGravarLog);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(groupDatabase1);
    layout->addWidget(groupDatabase2, 1);
    layout->addLayout(buttons);
    setFixedSize(QSize(473, 306).expandedTo(sizeHint()));

    connect(fTeste, &TConnectionTest::logChanged, this, &TFormTestaConexao::showLog);
    connect(fTeste, &TConnectionTest::activitiesChanged, this, &TFormTestaConexao::showActivities);
    connect(fTeste, &TConnectionTest::statusChanged, this, &TFormTestaConexao::AtualizaStatus);
    connect(fTeste, &TConnectionTest::runningChanged, actProbar,
            [this](bool running) { actProbar->setEnabled(!running); });
    showActivities();
    AtualizaStatus(TConnectionTest::NotRun);
}

void TFormTestaConexao::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The test starts by itself once, when the dialog first comes up.
    if (!fStarted) {
        fStarted = true;
        QTimer::singleShot(0, actProbar, &QAction::trigger);
    }
}

bool TFormTestaConexao::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtHost && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        TWebBrowser::open(QUrl(edtHost->text()));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFormTestaConexao::executaTeste()
{
    runHandler([this] { fTeste->executaTeste(); });
}

void TFormTestaConexao::actProbarExecute()
{
    executaTeste();
    actProbar->setEnabled(true);
}

void TFormTestaConexao::actGravarLogExecute()
{
    const QString fileName = TFileDialogs::getSaveFileName(
        this, actGravarLog->text(), fTeste->proposedLogFileName(),
        QStringLiteral("Archivo de Log (*.log)"), QStringLiteral("log"));
    if (!fileName.isEmpty()) {
        fTeste->saveLog(fileName);
    }
}

void TFormTestaConexao::actCloseExecute()
{
    accept();
}

void TFormTestaConexao::showLog()
{
    memoLog->setPlainText(fTeste->log().join(u'\n'));
    memoLog->verticalScrollBar()->setValue(memoLog->verticalScrollBar()->maximum());
}

void TFormTestaConexao::showActivities()
{
    const QStringList names = TConnectionTest::activityNames();
    if (cxTreeList->topLevelItemCount() != names.size()) {
        cxTreeList->clear();
        for (const QString& name : names) {
            cxTreeList->addTopLevelItem(new QTreeWidgetItem(QStringList{name}));
        }
    }
    for (int line = 0; line < names.size(); ++line) {
        cxTreeList->topLevelItem(line)->setIcon(
            0, TStateImages::picture(fTeste->activities().value(line), 16));
    }
}

void TFormTestaConexao::AtualizaStatus(TConnectionTest::State state)
{
    btnStatus->setIcon(TStateImages::picture(state, 32));
    if (state != TConnectionTest::NotRun) {
        btnStatus->setText(statusCaption(state));
    }
}
