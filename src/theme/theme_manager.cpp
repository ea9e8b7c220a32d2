/*
 * Keeps one theme and text scale for the whole process, starting dark, and emits changed only
 * after a setter has stored a differing value.
 */
#include "theme/theme_manager.h"

namespace velyn {

ThemeManager::ThemeManager()
    : m_theme(TavoTheme::dark()) {}

ThemeManager& ThemeManager::instance() {
    static ThemeManager manager;
    return manager;
}

void ThemeManager::setTheme(TavoTheme theme) {
    if (theme == m_theme)
        return;
    m_theme = std::move(theme);
    emit changed();
}

void ThemeManager::setTextScale(qreal scale) {
    // The comparison is relative, so rounding noise causes no repaint.
    if (qFuzzyCompare(scale, m_textScale))
        return;
    m_textScale = scale;
    emit changed();
}

} // namespace velyn
