/*
 * Serves derived colours through a per-object cache. Each getter hands a key and a calculation to
 * cached, which reads the theme only on a miss, so a colour already kept doesn't follow a later
 * theme change.
 */
#include "theme/common_theme.h"

#include "theme/color_ext.h"

namespace velyn {

CommonTheme::CommonTheme(std::function<const TavoTheme&()> theme, double textScaleFactor)
    : m_theme(std::move(theme))
    , m_textScaleFactor(textScaleFactor) {}

QColor CommonTheme::cached(const QString& key, const std::function<QColor(const TavoTheme&)>& compute) const {
    // Keys must be unique to one calculation, or a getter would receive another's colour.
    const auto found = m_cache.constFind(key);
    if (found != m_cache.constEnd())
        return *found;
    const QColor color = compute(m_theme());
    m_cache.insert(key, color);
    return color;
}

QColor CommonTheme::darken3PrimaryContainer() const {
    return cached(QStringLiteral("darken3PrimaryContainer"), [](const TavoTheme& t) {
        // In a light theme a channel of 100 becomes 70.
        return blendDarken(t.scheme.primaryContainer, t.brightness, 0.3);
    });
}

QColor CommonTheme::darken2SecondaryContainer() const {
    return cached(QStringLiteral("darken2SecondaryContainer"), [](const TavoTheme& t) {
        return blendDarken(t.scheme.secondaryContainer, t.brightness, 0.2);
    });
}

} // namespace velyn
