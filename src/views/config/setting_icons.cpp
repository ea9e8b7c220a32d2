/*
 * Draws the small line icons of the settings rows from SVG fragments kept in code. A view asks for
 * the fragment of its icon, has it completed with a colour and size, and keeps the rendered
 * pixmap. Painting compares the current colour and pixel ratio with those of the kept pixmap, so
 * theme changes and setColor need only request a repaint.
 */
#include "config/setting_icons.h"

#include "theme/svg_icon.h"
#include "theme/tavo_icons.h"
#include "theme/theme_manager.h"

#include <QPainter>

namespace velyn {

// Returns inner elements only, without an enclosing svg element; TavoIcons::svg receives them
// together with the colour and size. Shapes stay between 2 and 22 on both axes, so a new icon
// drawn to the same extent will match the others in size. The {fill} marks are returned as they
// are and belong to the small solid dots.
QString settingIconBody(SettingIcon icon) {
    switch (icon) {
    case SettingIcon::info:
        return QStringLiteral("<circle cx=\"12\" cy=\"12\" r=\"9\"/>\n<path d=\"M12 11 L12 16.5\"/>\n"
                              "<circle cx=\"12\" cy=\"7.8\" r=\"0.6\" fill=\"{fill}\"/>");
    case SettingIcon::computer:
        return QStringLiteral("<rect x=\"3\" y=\"4\" width=\"18\" height=\"12\" rx=\"2\"/>\n"
                              "<path d=\"M8 20 L16 20\"/>\n<path d=\"M12 16 L12 20\"/>");
    case SettingIcon::timer:
        return QStringLiteral("<circle cx=\"12\" cy=\"13.5\" r=\"7.5\"/>\n<path d=\"M9.5 3 L14.5 3\"/>\n"
                              "<path d=\"M12 13.5 L12 9.5\"/>\n<path d=\"M18 6.5 L19.5 5\"/>");
    case SettingIcon::timeline:
        return QStringLiteral("<path d=\"M3 17 L9 11 L13 15 L21 7\"/>\n<circle cx=\"9\" cy=\"11\" r=\"1\"/>\n"
                              "<circle cx=\"13\" cy=\"15\" r=\"1\"/>\n<path d=\"M16 7 L21 7 L21 12\"/>");
    case SettingIcon::target:
        return QStringLiteral("<circle cx=\"12\" cy=\"12\" r=\"8\"/>\n<circle cx=\"12\" cy=\"12\" r=\"3\"/>\n"
                              "<path d=\"M12 2 L12 5\"/>\n<path d=\"M12 19 L12 22\"/>\n"
                              "<path d=\"M2 12 L5 12\"/>\n<path d=\"M19 12 L22 12\"/>");
    case SettingIcon::list:
        // Each dot shares its y with a line, at 6, 12 and 18, so moving a line means moving its
        // dot too.
        return QStringLiteral(
            "<path d=\"M9 6 L20 6\"/>\n<path d=\"M9 12 L20 12\"/>\n<path d=\"M9 18 L20 18\"/>\n"
            "<circle cx=\"4.5\" cy=\"6\" r=\"0.8\" fill=\"{fill}\"/>\n"
            "<circle cx=\"4.5\" cy=\"12\" r=\"0.8\" fill=\"{fill}\"/>\n"
            "<circle cx=\"4.5\" cy=\"18\" r=\"0.8\" fill=\"{fill}\"/>");
    case SettingIcon::waterDrop:
        // The round bottom is a half circle of radius 6.5: it spans 13 units, from x = 18.5 to
        // 5.5, and reaches down to y = 21.
        return QStringLiteral("<path d=\"M12 3 C15.5 7.5 18.5 11 18.5 14.5 A6.5 6.5 0 0 1 5.5 14.5 "
                              "C5.5 11 8.5 7.5 12 3 Z\"/>");
    case SettingIcon::hub:
        // The connecting lines stop at the circles instead of crossing them: the lower one runs
        // from y = 15, which is 12 + 3, to y = 19, which is 20.5 - 1.5.
        return QStringLiteral(
            "<circle cx=\"12\" cy=\"12\" r=\"3\"/>\n<circle cx=\"5\" cy=\"5\" r=\"2\"/>\n"
            "<circle cx=\"19\" cy=\"5\" r=\"2\"/>\n<circle cx=\"12\" cy=\"20.5\" r=\"1.5\"/>\n"
            "<path d=\"M6.5 6.5 L9.8 9.8\"/>\n<path d=\"M17.5 6.5 L14.2 9.8\"/>\n"
            "<path d=\"M12 15 L12 19\"/>");
    case SettingIcon::compress:
        return QStringLiteral("<path d=\"M4 12 L20 12\"/>\n<path d=\"M12 3 L12 8 M9 5.5 L12 8.5 L15 5.5\"/>\n"
                              "<path d=\"M12 21 L12 16 M9 18.5 L12 15.5 L15 18.5\"/>");
    case SettingIcon::dns:
        return QStringLiteral("<rect x=\"3\" y=\"4\" width=\"18\" height=\"7\" rx=\"1.5\"/>\n"
                              "<rect x=\"3\" y=\"13\" width=\"18\" height=\"7\" rx=\"1.5\"/>\n"
                              "<circle cx=\"7\" cy=\"7.5\" r=\"0.6\" fill=\"{fill}\"/>\n"
                              "<circle cx=\"7\" cy=\"16.5\" r=\"0.6\" fill=\"{fill}\"/>\n"
                              "<path d=\"M11 7.5 L17 7.5\"/>\n<path d=\"M11 16.5 L17 16.5\"/>");
    case SettingIcon::molecule:
        // The hexagon spans y = 3.5 to 18.5, which puts its centre, and that of the inner circle,
        // at y = 11 and leaves room for the stem below.
        return QStringLiteral("<path d=\"M12 3.5 L18.5 7.25 L18.5 14.75 L12 18.5 L5.5 14.75 L5.5 7.25 Z\"/>\n"
                              "<circle cx=\"12\" cy=\"11\" r=\"2.5\"/>\n<path d=\"M12 18.5 L12 21.5\"/>");
    case SettingIcon::doubleArrow:
        return QStringLiteral("<path d=\"M4 8 L18 8 M15 5 L18 8 L15 11\"/>\n"
                              "<path d=\"M4 16 L18 16 M15 13 L18 16 L15 19\"/>");
    case SettingIcon::memoryChip:
        return QStringLiteral("<rect x=\"6\" y=\"6\" width=\"12\" height=\"12\" rx=\"1.5\"/>\n"
                              "<rect x=\"9.5\" y=\"9.5\" width=\"5\" height=\"5\"/>\n"
                              "<path d=\"M9 2.5 L9 6 M15 2.5 L15 6 M9 18 L9 21.5 M15 18 L15 21.5\"/>\n"
                              "<path d=\"M2.5 9 L6 9 M2.5 15 L6 15 M18 9 L21.5 9 M18 15 L21.5 15\"/>");
    case SettingIcon::edit:
        return QStringLiteral("<path d=\"M4 20 L4 16.5 L15.5 5 A2.1 2.1 0 0 1 18.5 8 L7 19.5 L4 20 Z\"/>\n"
                              "<path d=\"M13.5 7 L16.5 10\"/>");
    case SettingIcon::sync:
        return QStringLiteral(
            "<path d=\"M20 11 A8 8 0 0 0 5.6 6.2 L4 8\"/>\n<path d=\"M4 3.5 L4 8 L8.5 8\"/>\n"
            "<path d=\"M4 13 A8 8 0 0 0 18.4 17.8 L20 16\"/>\n"
            "<path d=\"M20 20.5 L20 16 L15.5 16\"/>");
    }
    // Reached only by a value that none of the cases handles; the result is then an empty
    // fragment.
    return {};
}

SettingIconView::SettingIconView(SettingIcon icon, qreal size, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_size(size) {
    // Lets clicks pass through to the widget underneath, so the icon does not block a tap on its
    // row.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
    // A repaint is enough after a theme change, because paintEvent looks the theme colour up
    // again. Passing this view as the context ends the connection when the view is destroyed.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, qOverload<>(&QWidget::update));
}

// The pixmap is not rendered here; the next paint sees the different colour and replaces it. An
// invalid colour returns the icon to the theme's colour.
void SettingIconView::setColor(const QColor& color) {
    m_color = color;
    update();
}

QSize SettingIconView::sizeHint() const {
    // Rounded up so that a fractional size is not cut off: 17.5 gives a side of 18.
    const int side = qCeil(m_size);
    return {side, side};
}

void SettingIconView::paintEvent(QPaintEvent*) {
    const QColor color = m_color.isValid() ? m_color : currentTheme().scheme.onSurfaceVariant;
    const qreal ratio = devicePixelRatioF();
    // The ratio is part of the test because moving the window to a screen with another scale needs
    // a pixmap of a different resolution. With an explicit colour, a theme change alone leaves the
    // pixmap in use.
    if (m_cache.isNull() || color != m_cachedColor || ratio != m_cachedRatio) {
        const IconSvg svg{TavoIcons::svg(settingIconBody(m_icon), color, m_size), m_size};
        m_cache = renderIcon(svg, ratio);
        m_cachedColor = color;
        m_cachedRatio = ratio;
    }
    QPainter painter(this);
    painter.drawPixmap(QPointF(0, 0), m_cache);
}

} // namespace velyn

#include "moc_setting_icons.cpp"
