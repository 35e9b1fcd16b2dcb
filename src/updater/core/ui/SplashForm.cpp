#include "SplashForm.h"

#include "shared/widgets/WindowFonts.h"

#include <QApplication>
#include <QBitmap>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScreen>

namespace {

const QColor lime(0x00, 0xFF, 0x00);
constexpr QSize clientSize(562, 326);
constexpr QSize pictureSize(566, 329);

// The card of the splash picture, in the picture's coordinates: a rounded rectangle, drawn
// without antialiasing so that its edge is either card or lime, never a blend of both.
QPainterPath cardPath()
{
    QPainterPath card;
    card.addRoundedRect(QRectF(2, 1, 562, 326), 14, 14);
    return card;
}

// The splash picture, drawn here: a rounded card on lime (the see-through colour), a light
// band for the version captions, a dark body for the status text.
QPixmap splashPicture()
{
    QPixmap picture(pictureSize);
    picture.fill(lime);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setClipPath(cardPath());
    QLinearGradient body(0, 0, 0, pictureSize.height());
    body.setColorAt(0.0, QColor(0x0B, 0x2A, 0x4A));
    body.setColorAt(1.0, QColor(0x04, 0x12, 0x24));
    painter.fillRect(picture.rect(), body);
    painter.fillRect(QRect(0, 0, pictureSize.width(), 38), QColor(0xF2, 0xF4, 0xF7));
    painter.fillRect(QRect(0, 38, pictureSize.width(), 3), QColor(6, 117, 209));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(255, 255, 255, 40), 18));
    painter.drawEllipse(QPointF(470, 120), 70, 70);
    painter.setPen(QPen(QColor(6, 117, 209, 140), 10));
    painter.drawArc(QRectF(400, 50, 140, 140), 30 * 16, 200 * 16);
    QFont title = verdanaFont();
    title.setPixelSize(34);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(QRect(24, 70, 380, 44), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Imbriq ERP"));
    QFont subtitle = verdanaFont();
    subtitle.setPixelSize(14);
    painter.setFont(subtitle);
    painter.setPen(QColor(0xB8, 0xC7, 0xD9));
    painter.drawText(QRect(26, 114, 380, 22), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Actualizando su sistema"));
    return picture;
}

QLabel* caption(QWidget* parent, const char* name, const QRect& place, const QString& text,
                const QColor& colour, int pixelSize, Qt::Alignment alignment)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(place);
    label->setAlignment(alignment);
    label->setAttribute(Qt::WA_TranslucentBackground);
    QFont font = verdanaFont();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace

TSplashForm::TSplashForm(QWidget* parent)
    // Not kept on top: the dialogs and boxes the updater opens meanwhile are owned by the splash
    // and stay above it, and other programs may cover it like any window.
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fSplashWindow"));
    setWindowTitle(QStringLiteral("SplashWindow"));
    setFixedSize(clientSize);
    QFont font = tahomaFont();
    font.setPixelSize(11);
    setFont(font);

    const QPixmap picture = splashPicture();
    auto* background = new QLabel(this);
    background->setObjectName(QStringLiteral("background"));
    background->setGeometry(QRect(QPoint((clientSize.width() - pictureSize.width()) / 2,
                                         (clientSize.height() - pictureSize.height()) / 2),
                                  pictureSize));
    background->setPixmap(picture);
    // The lime parts of the picture are see-through: the window is the card. The mask is drawn
    // from the card's path as the picture was, which gives the same pixels at a fraction of
    // the cost of searching the picture for its lime ones.
    QBitmap shape(clientSize);
    shape.fill(Qt::color0);
    QPainter maskPainter(&shape);
    maskPainter.setRenderHint(QPainter::Antialiasing, false);
    maskPainter.translate(background->pos());
    maskPainter.fillPath(cardPath(), Qt::color1);
    maskPainter.end();
    setMask(shape);

    const QColor gray(0x70, 0x70, 0x70);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    lbSolvaneVersion =
        caption(this, "lbSolvaneVersion", QRect(377, 1, 180, 14),
                QStringLiteral("Solvane Actualizador, V.") + QCoreApplication::applicationVersion(),
                gray, 12, right);
    lblBrevantInterno = caption(this, "lblBrevantInterno", QRect(14, 1, 155, 14),
                                QStringLiteral("Imbriq-Bootstrap-SaaS"), gray, 12, right);
    // Anchored at its right edge: the caption grows to the left as the version gets longer.
    lblBrevantVersion =
        caption(this, "lblBrevantVersion", QRect(257, 20, 300, 14), QString(), gray, 12, right);
    lbAppUrl = caption(this, "lbAppUrl", QRect(4, 167, 400, 12), QStringLiteral("servicio en"),
                       Qt::white, 9, Qt::AlignLeft | Qt::AlignVCenter);
    lbStatus = caption(this, "lbStatus", QRect(1, 185, 401, 113), QString(), Qt::white, 9,
                       Qt::AlignLeft | Qt::AlignBottom);
    lbStatus->setWordWrap(true);
    // The card's edge runs at the labels' left: the address and the status lines start where the
    // title does.
    lbAppUrl->setContentsMargins(24 - lbAppUrl->x(), 0, 0, 0);
    lbStatus->setContentsMargins(24 - lbStatus->x(), 0, 0, 0);

    pBar = new QProgressBar(this);
    pBar->setObjectName(QStringLiteral("pBar"));
    pBar->setGeometry(0, 320, 562, 6);
    pBar->setTextVisible(false);
    pBar->setStyleSheet(
        QStringLiteral("QProgressBar { background: white; border: 1px solid rgb(6, 117, 209); }"
                       "QProgressBar::chunk { background: red; }"));
    pBar->hide();

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void TSplashForm::showAction(const QString& action, bool aNewLine, int aPos, int aMax)
{
    show();
    raise();
    if (aNewLine || memoStatus.isEmpty()) {
        memoStatus.append(action);
    } else {
        memoStatus.last() = action;
    }
    lbStatus->setText(memoStatus.join(u'\n'));
    pBar->setVisible(aMax > 0);
    // A bar in running mode keeps running. The range goes first, so that a position beyond
    // the previous maximum is not cut.
    if (pBar->maximum() != 0 || pBar->minimum() != 0) {
        pBar->setRange(0, qMax(aMax, 1));
        pBar->setValue(aPos);
    }
}

void TSplashForm::setAppInfo(const QString& appUrl, const QString& aBrevantVersion)
{
    lbAppUrl->setText(appUrl);
    lblBrevantVersion->setText(QStringLiteral("Imbriq ERP, V.%1").arg(aBrevantVersion));
}

void TSplashForm::setMarquee()
{
    pBar->setRange(0, 0);
}

void TSplashForm::hideView()
{
    hide();
}

TSplashBinding TSplashForm::registerAsSplash()
{
    return TSplashBinding([] { return std::make_unique<TSplashForm>(); });
}
