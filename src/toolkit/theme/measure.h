#pragma once

#include "theme/tavo_theme.h"

#include <QHash>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

namespace velyn {

// Text metrics of one build of the theme layer: the laid-out size of a text at the build's text scale,
// and the line heights that list rows use for their own heights, each laid out once and then cached.
class Measure {
public:
    // Lays a text out on unbounded width, in a style, with at most `maxLines` lines, at a text scale.
    using Layout = std::function<QSizeF(const QString& text, const TextStyle& style,
                                        std::optional<int> maxLines, qreal textScale)>;

    // `theme` reads the theme in effect at the time of a read (the build's context), which supplies the
    // styles of the type scale.
    Measure(std::function<const TavoTheme&()> theme, qreal textScale, Layout layout = layoutText);

    qreal textScale() const { return m_textScale; }

    QSizeF computeTextSize(const QString& text, const TextStyle& style,
                           std::optional<int> maxLines = std::nullopt) const;

    // The height of one line ("X") in the type scale's bodyMedium, bodySmall and titleMedium.
    qreal bodyMediumHeight() const;
    qreal bodySmallHeight() const;
    qreal titleMediumHeight() const;

    // The real layout: Qt's text layout with the style's font; every line is the style's line height tall.
    static QSizeF layoutText(const QString& text, const TextStyle& style, std::optional<int> maxLines,
                             qreal textScale);

private:
    qreal cachedHeight(const QString& key, TextStyle TextTheme::*role) const;

    std::function<const TavoTheme&()> m_theme;
    qreal m_textScale;
    Layout m_layout;
    mutable QHash<QString, qreal> m_cache;
};

} // namespace velyn
