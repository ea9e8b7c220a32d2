#pragma once

#include "theme/tavo_theme.h"

#include <QColor>
#include <QHash>
#include <QString>

#include <functional>

namespace velyn {

// The theme of one build of the theme layer, as the screens read it: derived colours, each computed on
// its first read and kept under its name until the next build replaces this object, and the clamped text
// scale of that build. Rows that ask for a derived colour many times per frame pay for it once.
class CommonTheme {
public:
    // `theme` reads the theme in effect at the time of a read (the build's context).
    CommonTheme(std::function<const TavoTheme&()> theme, double textScaleFactor);

    double textScaleFactor() const { return m_textScaleFactor; }

    // primaryContainer blended 0.3 towards white (dark theme) or black (light theme).
    QColor darken3PrimaryContainer() const;
    // secondaryContainer blended 0.2 the same way.
    QColor darken2SecondaryContainer() const;

    bool isCached(const QString& key) const { return m_cache.contains(key); }

private:
    QColor cached(const QString& key, const std::function<QColor(const TavoTheme&)>& compute) const;

    std::function<const TavoTheme&()> m_theme;
    double m_textScaleFactor;
    mutable QHash<QString, QColor> m_cache;
};

} // namespace velyn
