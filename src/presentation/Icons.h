#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

// The application's own icons: single-colour line drawings kept as SVG in the resources and
// drawn here in the colours of each state, sharp at every screen scale.
class Icons final {
public:
    // Makes the resources of this library available (they live in a static library).
    static void initResources();

    // The icon ":/icons/<name>" drawn in `normal`, in `active` under the pointer and in
    // `checked` for checked buttons.
    static QIcon tinted(const QString& name, const QColor& normal, const QColor& active,
                        const QColor& checked, const QSize& size = QSize(16, 16));
    // One drawing of ":/<path>" in `color` at `devicePixelRatio`.
    static QPixmap pixmap(const QString& path, const QSize& size, qreal devicePixelRatio,
                          const QColor& color = QColor());

    // The tray icon ("StatusBarIcon"), in full colour; grey with a pause sign
    // ("StatusBarIconPaused") while recording is paused.
    static QIcon statusBarIcon(bool paused = false);
};
