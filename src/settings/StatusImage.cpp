/*
 * Draws a status dot on a transparent 12-point square scaled to the pixel ratio: an antialiased
 * circle filled with the status colour and outlined slightly darker.
 */
#include "settings/StatusImage.h"

#include <QPainter>

QPixmap StatusImage::pixmap(Status status, qreal devicePixelRatio) {
    const int size = 12;
    QPixmap image(QSize(size, size) * devicePixelRatio);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QColor color;
    switch (status) {
    case Status::Available:
        color = QColor(0x2e, 0xc2, 0x7e);
        break;
    case Status::Unavailable:
        color = QColor(0xe0, 0x1b, 0x24);
        break;
    case Status::Unknown:
        color = QColor(0xc0, 0xbf, 0xbc);
        break;
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color.darker(115), 1));
    painter.setBrush(color);
    // The 1.5 inset keeps the one-unit pen, which straddles the circle's edge, inside the square.
    painter.drawEllipse(QRectF(1.5, 1.5, size - 3, size - 3));
    return image;
}
