/*
 * Draws each state's picture from vector shapes on a transparent square pixmap, so one set of
 * coordinates serves every size.
 */
#include "StateImages.h"

#include <QPainter>
#include <QPainterPath>

QPixmap TStateImages::picture(int state, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shapes below use a 16 by 16 grid: at size 32 the factor is 2 and the disc's edges at 1
    // and 15 land on 2 and 30. Dividing by 16.0 keeps the fraction, so size 24 gives 1.5 rather
    // than 1.
    painter.scale(size / 16.0, size / 16.0);
    const QRectF disc(1, 1, 14, 14);
    QPen mark(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (state) {
    case 0:
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xD3, 0x2F, 0x2F));
        painter.drawEllipse(disc);
        painter.setPen(mark);
        painter.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        painter.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
        break;
    case 1: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x2E, 0x9D, 0x3E));
        painter.drawEllipse(disc);
        painter.setPen(mark);
        QPainterPath tick;
        tick.moveTo(4.5, 8.3);
        tick.lineTo(7.0, 10.8);
        tick.lineTo(11.5, 5.5);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
        break;
    }
    case 2:
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x1E, 0x6F, 0xC8));
        painter.drawEllipse(disc);
        mark.setWidthF(1.6);
        painter.setPen(mark);
        painter.drawLine(QPointF(8, 8), QPointF(8, 4.2));
        painter.drawLine(QPointF(8, 8), QPointF(11, 9.5));
        break;
    // Any value other than 0, 1 and 2 lands here and looks like a step not run yet. Half the 1.6
    // pen falls outside the circle, so its edge reaches 1.2, within the other discs' bounds.
    default:
        painter.setPen(QPen(QColor(0x9E, 0x9E, 0x9E), 1.6));
        painter.setBrush(QColor(0xF2, 0xF2, 0xF2));
        painter.drawEllipse(QRectF(2, 2, 12, 12));
        break;
    }
    return pixmap;
}
