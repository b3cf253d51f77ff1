/*
 * Draws the application's SVG icons into pixmaps and assembles them into QIcons. pixmap renders
 * one resource at one scale and can recolour it. tinted builds each button state at scales 1 and 2
 * from pixmap and caches the result by name, colours and size. statusBarIcon collects the tray
 * drawing at several pixel sizes. Every drawing passes through pixmap, which registers the
 * resources first.
 */
#include "presentation/Icons.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

// Outside any namespace, as the resource initialiser requires.
static void initZerazResources() {
    Q_INIT_RESOURCE(zeraz);
}

void Icons::initResources() {
    // The function-local static runs the lambda only once, and thread-safely, so repeated calls do
    // not register the resources again.
    static const bool done = [] {
        initZerazResources();
        return true;
    }();
    Q_UNUSED(done);
}

QPixmap Icons::pixmap(const QString& path, const QSize& size, qreal devicePixelRatio, const QColor& color) {
    initResources();
    QSvgRenderer renderer(QStringLiteral(":/") + path);
    // The pixmap's pixels are scaled by the ratio while painting stays in logical units: a 16×16
    // icon at ratio 2 is 32×32 pixels drawn into a 16×16 logical rect.
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // Starts transparent so the parts the SVG leaves empty stay see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    if (color.isValid()) {
        // SourceIn keeps the drawing's alpha and replaces its colour, so the fill paints only
        // where the SVG drew; an invalid colour, the default, keeps the SVG's own colours.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), color);
    }
    return pixmap;
}

QIcon Icons::tinted(const QString& name, const QColor& normal, const QColor& active, const QColor& checked,
                    const QSize& size) {
    // Every row asks for the same few icons: draw each one once.
    static QHash<QString, QIcon> cache;
    // The key joins the name, the three colours as HexArgb and the size, e.g.
    // "<name>|#ff000000#ff3467d6#ffffffff16x16"; the colours need no separator as each HexArgb
    // name has the same length.
    const QString key = name + QLatin1Char('|') + normal.name(QColor::HexArgb) +
                        active.name(QColor::HexArgb) + checked.name(QColor::HexArgb) +
                        QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height());
    if (const auto it = cache.constFind(key); it != cache.constEnd()) {
        return *it;
    }
    const QString path = QStringLiteral("icons/") + name;
    QIcon icon;
    // Both scales, so the icon stays sharp when a window moves between screens.
    for (const qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(pixmap(path, size, ratio, normal), QIcon::Normal, QIcon::Off);
        icon.addPixmap(pixmap(path, size, ratio, active), QIcon::Active, QIcon::Off);
        icon.addPixmap(pixmap(path, size, ratio, checked), QIcon::Normal, QIcon::On);
        icon.addPixmap(pixmap(path, size, ratio, checked), QIcon::Active, QIcon::On);
        // The disabled state is the normal colour at 35 % opacity.
        QColor disabled = normal;
        disabled.setAlphaF(0.35);
        icon.addPixmap(pixmap(path, size, ratio, disabled), QIcon::Disabled, QIcon::Off);
    }
    cache.insert(key, icon);
    return icon;
}

QIcon Icons::statusBarIcon(bool paused) {
    const QString name = paused ? QStringLiteral("StatusBarIconPaused") : QStringLiteral("StatusBarIcon");
    QIcon icon;
    // No second scale here: the icon carries several pixel sizes, and QIcon picks the one that
    // suits the requested size. The name gets no "icons/" prefix, so the resource is ":/<name>".
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        icon.addPixmap(pixmap(name, QSize(side, side), 1.0));
    }
    return icon;
}
