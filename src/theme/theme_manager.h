#pragma once

#include "theme/tavo_theme.h"

#include <QObject>

namespace velyn {

// Holds the theme in effect and the text scale of the current build; every custom-painted widget reads
// its colours and text styles from here and repaints on `changed`.
class ThemeManager final : public QObject {
    Q_OBJECT
public:
    static ThemeManager& instance();

    const TavoTheme& theme() const { return m_theme; }
    qreal textScale() const { return m_textScale; }

    void setTheme(TavoTheme theme);
    void setTextScale(qreal scale);

signals:
    void changed();

private:
    ThemeManager();

    TavoTheme m_theme;
    qreal m_textScale = 1.0;
};

// Shorthand for the theme in effect.
inline const TavoTheme& currentTheme() { return ThemeManager::instance().theme(); }

} // namespace velyn
