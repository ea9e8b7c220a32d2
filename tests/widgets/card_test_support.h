#pragma once

#include "theme/theme_manager.h"

#include <QColor>

namespace velyn::test {

// A scheme whose every role has a colour of its own, so that a test can tell which role was used.
inline ColorScheme distinctScheme() {
    ColorScheme scheme;
    QColor ColorScheme::*const roles[] = {
        &ColorScheme::primary,
        &ColorScheme::onPrimary,
        &ColorScheme::primaryContainer,
        &ColorScheme::secondaryContainer,
        &ColorScheme::onSecondaryContainer,
        &ColorScheme::error,
        &ColorScheme::surface,
        &ColorScheme::onSurfaceVariant,
        &ColorScheme::surfaceContainerLow,
        &ColorScheme::surfaceContainerHigh,
        &ColorScheme::surfaceContainerHighest,
        &ColorScheme::outlineVariant,
    };
    int index = 1;
    for (QColor ColorScheme::*role : roles) {
        scheme.*role = QColor::fromRgb(0x10 * index, 0x80, 0xFF - 0x10 * index);
        ++index;
    }
    return scheme;
}

// A theme of the given brightness with distinct scheme roles.
inline TavoTheme distinctTheme(Brightness brightness) {
    TavoTheme theme = brightness == Brightness::dark ? TavoTheme::dark() : TavoTheme::light();
    const QColor surface = theme.scheme.surface;
    const QColor outlineVariant = theme.scheme.outlineVariant;
    const QColor primary = theme.scheme.primary;
    theme.scheme = distinctScheme();
    // The design's own roles stay as they are.
    theme.scheme.surface = surface;
    theme.scheme.outlineVariant = outlineVariant;
    theme.scheme.primary = primary;
    return theme;
}

// Puts a theme in effect for a test and the previous one back afterwards.
class ThemeScope {
public:
    explicit ThemeScope(TavoTheme theme)
        : m_previous(currentTheme()) {
        ThemeManager::instance().setTheme(std::move(theme));
    }
    ~ThemeScope() { ThemeManager::instance().setTheme(m_previous); }
    ThemeScope(const ThemeScope&) = delete;
    ThemeScope& operator=(const ThemeScope&) = delete;

private:
    TavoTheme m_previous;
};

} // namespace velyn::test
