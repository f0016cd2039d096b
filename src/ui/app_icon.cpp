/*
 * Paints the same picture at six sizes from 16 to 128 pixels and gathers them in one QIcon, so Qt
 * can choose a fitting pixmap for each use.
 */
#include "ui/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tempesta::ui {

QIcon AppIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap pm(size, size);
        // A new QPixmap holds undefined pixels until it is filled.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Every shape below is placed on a 64 by 64 grid; at size 16 the factor is 0.25, so the
        // 2.5 wide trace becomes 0.625 pixels.
        p.scale(size / 64.0, size / 64.0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1f, 0x4e, 0x8c));
        p.drawRoundedRect(QRectF(4, 10, 56, 44), 6, 6);
        p.setBrush(QColor(0x0b, 0x1e, 0x36));
        p.drawRoundedRect(QRectF(10, 16, 44, 18), 2, 2);
        QPainterPath trace;
        trace.moveTo(14, 25);
        for (const QPointF pt :
             {QPointF(20, 25), QPointF(23, 19), QPointF(27, 31), QPointF(31, 22), QPointF(34, 25), QPointF(46, 25)})
            trace.lineTo(pt);
        p.setPen(QPen(QColor(0xff, 0xcc, 0x33), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(trace);
        // Drops the trace's pen, which would otherwise outline the last two shapes.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xe2, 0x3b, 0x2e));
        p.drawEllipse(QPointF(16, 45), 4, 4);
        p.setBrush(QColor(0xdf, 0xe7, 0xf2));
        p.drawRoundedRect(QRectF(26, 42, 24, 6), 2, 2);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

}  // namespace tempesta::ui
