/*
 * Builds the Qt style sheet for the PIN pad and the password strip from one palette. It reads the
 * active window, text and highlight colours, decides from the window's lightness whether the theme
 * is dark, and fills the @placeholders of a fixed sheet with colours derived from those. The
 * derived colours come from two kinds of step: blending two palette colours, or adding
 * transparency to a colour. The sheet selects widgets by their "role" property or by object name,
 * so callers tag each widget before the sheet is applied.
 */
#include "protection/ui/ProtectionStyle.h"

#include <QColor>

namespace {

// Linear blend per channel: amount 0 gives base, 1 gives over, and 0.25 moves a quarter of the way
// (red 1.0 over 0.0 gives 0.75). The result is always opaque, since the alpha of both inputs is
// dropped.
QColor mix(const QColor& base, const QColor& over, double amount) {
    const auto channel = [amount](double a, double b) {
        return a + (b - a) * amount;
    };
    return QColor::fromRgbF(static_cast<float>(channel(base.redF(), over.redF())),
                            static_cast<float>(channel(base.greenF(), over.greenF())),
                            static_cast<float>(channel(base.blueF(), over.blueF())));
}

// Six-digit "#rrggbb" form; any alpha of the colour is left out.
QString css(const QColor& color) {
    return color.name(QColor::HexRgb);
}

// The alpha goes into the sheet as an integer 0–255, truncated: 0.35 gives 89 and 0.75 gives 191.
// The colour's own alpha is ignored.
QString cssAlpha(const QColor& color, double alpha) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(static_cast<int>(alpha * 255));
}

} // namespace

QString ProtectionStyle::styleSheet(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    const QColor accent = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor accentText = palette.color(QPalette::Active, QPalette::HighlightedText);
    // A window colour below half lightness counts as a dark theme; that choice picks the error
    // red, the hover tint, the field fill and the focus ring colour.
    const bool dark = window.lightnessF() < 0.5;
    // The lighter red is for dark backgrounds, the deeper red for light ones; the warning amber is
    // the same in both.
    const QColor error = dark ? QColor(0xff, 0x6b, 0x6b) : QColor(0xc6, 0x28, 0x28);
    const QColor warning = QColor(0xe0, 0x9a, 0x00);

    // Each @name stands for a colour filled in below. A name that is left unreplaced stays in the
    // sheet as literal text.
    QString sheet = QStringLiteral(R"(
QLabel[role="title"] { font-size: 15px; font-weight: 600; color: @text; }
QLabel[role="hint"] { font-size: 12px; color: @hint; }
QLabel[role="error"] { font-size: 13px; font-weight: 600; color: @error; min-height: 18px; }
QLabel[role="warning"] { font-size: 12px; color: @text; background: @warnBg; border: 1px solid @warnBorder;
    border-radius: 8px; padding: 8px 10px; }
QLineEdit#pinTextField { font-size: 28px; color: @text; background: @field; border: 1px solid @border;
    border-radius: 12px; padding: 4px 12px; min-height: 40px; }
QPushButton[role="digit"], QPushButton[role="edit"] { min-width: 62px; max-width: 62px; min-height: 62px;
    max-height: 62px; border-radius: 31px; background: @key; border: 1px solid @border; color: @text;
    font-size: 22px; font-weight: 500; }
QPushButton[role="edit"] { font-size: 13px; background: transparent; }
QPushButton[role="digit"]:hover, QPushButton[role="edit"]:hover { background: @keyHover; }
QPushButton[role="digit"]:pressed, QPushButton[role="edit"]:pressed { background: @keyPressed; }
QPushButton[role="digit"]:focus, QPushButton[role="edit"]:focus { border: 2px solid @accent; }
QPushButton[role="primary"] { background: @accent; color: @accentText; border: 2px solid @accent;
    border-radius: 10px; min-height: 34px; padding: 0 18px; font-size: 13px; font-weight: 600; }
QPushButton[role="primary"]:hover { background: @accentHover; border-color: @accentHover; }
QPushButton[role="primary"]:pressed { background: @accentPressed; border-color: @accentPressed; }
QPushButton[role="primary"]:focus { border: 2px solid @focusOnAccent; }
QPushButton[role="primary"]:disabled { background: @accentDisabled; border-color: transparent; color: @accentTextDisabled; }
QPushButton[role="secondary"] { background: transparent; color: @text; border: 1px solid @border;
    border-radius: 10px; min-height: 30px; padding: 0 12px; font-size: 12px; }
QPushButton[role="secondary"]:hover { background: @keyHover; }
QPushButton[role="secondary"]:pressed { background: @keyPressed; }
QPushButton[role="secondary"]:focus { border: 2px solid @accent; }
QPushButton[role="secondary"]:disabled { color: @hint; border-color: @keyHover; }
)");
    // Replaces every occurrence of the name. A name that is a prefix of another would also rewrite
    // the longer one, which is why the calls are ordered.
    const auto put = [&sheet](const char* name, const QString& value) {
        sheet.replace(QLatin1String(name), value);
    };
    // Longer names first, so that "@accent" does not eat "@accentText".
    put("@accentTextDisabled", cssAlpha(accentText, 0.75));
    put("@accentDisabled", cssAlpha(accent, 0.35));
    put("@accentPressed", css(mix(accent, text, 0.25)));
    // Hover moves the accent a tenth of the way towards white on dark themes and towards black on
    // light ones.
    put("@accentHover", css(mix(accent, dark ? QColor(Qt::white) : QColor(Qt::black), 0.1)));
    put("@accentText", css(accentText));
    put("@accent", css(accent));
    // "@focusOnAccent" has no "@accent" inside it (capital A), so its place after "@accent" does
    // no harm. On light themes the ring is the accent darkened by 45 %, so it stays visible on the
    // accent fill.
    put("@focusOnAccent", css(dark ? QColor(Qt::white) : mix(accent, QColor(Qt::black), 0.45)));
    put("@keyPressed", css(mix(window, text, 0.22)));
    put("@keyHover", css(mix(window, text, 0.13)));
    put("@key", css(mix(window, text, 0.06)));
    // The input field is pushed 60 % away from the window colour, darker on dark themes and
    // lighter on light ones.
    put("@field", css(mix(window, dark ? QColor(Qt::black) : QColor(Qt::white), 0.6)));
    put("@border", css(mix(window, text, 0.18)));
    put("@warnBorder", cssAlpha(warning, 0.6));
    put("@warnBg", cssAlpha(warning, 0.16));
    put("@error", css(error));
    put("@hint", css(mix(window, text, 0.6)));
    put("@text", css(text));
    return sheet;
}
