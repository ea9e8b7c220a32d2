/*
 * Draws an SVG whose placeholder colours are swapped for those of the theme in effect. The
 * constructor fetches the text once through a cache shared by all widgets. paintEvent rasterises
 * it on demand through render and keeps the pixmap, which invalidate drops on a theme change, so
 * the next paint recolours the same text. Without text no pixmap is made and a small glyph is
 * painted instead.
 */
#include "widgets/empty/theme_aware_svg.h"

#include "theme/theme_manager.h"
#include "widgets/cards/icon_glyph.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <array>
#include <utility>

namespace velyn {
namespace {

constexpr int kDrawingSize = 200;
constexpr int kErrorIconSize = 24;

// The placeholders the drawings are made with, in replacement order, and the role that replaces each.
struct Placeholder {
    QLatin1StringView text;
    QColor ColorScheme::*role;
};
// Each search runs over the text the earlier ones changed. Inserted colours are in lower-case hex
// while each placeholder has a capital letter, so the case-sensitive match cannot take an inserted
// colour for a later placeholder.
constexpr std::array<Placeholder, 4> kPlaceholders{{
    {QLatin1StringView("#E8DEF8"), &ColorScheme::secondaryContainer},
    {QLatin1StringView("#6750A4"), &ColorScheme::primary},
    {QLatin1StringView("#FDF7FF"), &ColorScheme::surface},
    {QLatin1StringView("#C4C7C5"), &ColorScheme::outlineVariant},
}};

} // namespace

QString svgHexColor(const QColor& color) {
    // An opaque #6750A4 has the value 0xff6750a4, written "ff6750a4"; dropping the two alpha
    // digits leaves "6750a4".
    return QString::number(color.rgba(), 16).mid(2);
}

QString recolorSvg(QString svgText, const ColorScheme& scheme) {
    for (const Placeholder& placeholder : kPlaceholders) {
        svgText.replace(placeholder.text, QLatin1Char('#') + svgHexColor(scheme.*placeholder.role),
                        Qt::CaseSensitive);
    }
    return svgText;
}

std::optional<QString> loadAssetText(const QString& assetPath) {
    // The bundle is read-only for the life of the process, so a text once read (or found missing) stays so.
    static QHash<QString, std::optional<QString>> cache;
    // The iterator, not the stored value, tells whether the path was looked up: an empty optional
    // in the cache means the asset is known to be missing.
    if (const auto found = cache.constFind(assetPath); found != cache.cend())
        return *found;
    std::optional<QString> text;
    QFile file(QStringLiteral(":/") + assetPath);
    if (file.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(file.readAll());
    cache.insert(assetPath, text);
    return text;
}

ThemeAwareSvg::ThemeAwareSvg(QString assetPath, QWidget* parent)
    : QWidget(parent)
    , m_text(loadAssetText(assetPath)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, &ThemeAwareSvg::invalidate);
}

QSize ThemeAwareSvg::sizeHint() const {
    return m_text ? QSize(kDrawingSize, kDrawingSize) : QSize(kErrorIconSize, kErrorIconSize);
}

void ThemeAwareSvg::invalidate() {
    m_rendered = QPixmap();
    update();
}

QPixmap ThemeAwareSvg::render(qreal devicePixelRatio) const {
    // Needs m_text to hold a value; paintEvent returns before calling this when it does not.
    QSvgRenderer renderer(recolorSvg(*m_text, currentTheme().scheme).toUtf8());
    // At a ratio of 1.5 the pixmap has 300 by 300 device pixels, while the painter below still
    // works in 200 by 200 logical units.
    QPixmap pixmap(QSize(kDrawingSize, kDrawingSize) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's content is undefined; the fill also leaves a blank picture when the SVG does
    // not parse.
    pixmap.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter, QRectF(0, 0, kDrawingSize, kDrawingSize));
    }
    return pixmap;
}

void ThemeAwareSvg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF box(QPointF(0, 0), QSizeF(sizeHint()));
    const QPointF topLeft((width() - box.width()) / 2, (height() - box.height()) / 2);
    if (!m_text) {
        glyphs::error(painter, box.translated(topLeft), currentTheme().scheme.error);
        return;
    }
    const qreal dpr = devicePixelRatioF();
    if (m_rendered.isNull() || m_rendered.devicePixelRatio() != dpr)
        m_rendered = render(dpr);
    painter.drawPixmap(topLeft, m_rendered);
}

} // namespace velyn

#include "moc_theme_aware_svg.cpp"
