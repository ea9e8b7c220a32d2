#pragma once

#include "theme/tavo_theme.h"

#include <QColor>

// The dashboard's shared colours: the state colours that mean the same on every screen, and the theme
// pairs its cards use for text and accents.
namespace velyn::dashboard {

inline constexpr QRgb kActiveBlue = 0xFF1677FF;   // active, in progress, proxied
inline constexpr QRgb kRunningGreen = 0xFF34C759; // running, reachable
inline constexpr QRgb kWarningAmber = 0xFFD18B2A; // waiting, warning
inline constexpr QRgb kErrorRed = 0xFFB54B3E;     // error, time-out
inline constexpr QRgb kIdleGrey = 0xFF667085;     // idle, off

inline QColor accent(const TavoTheme& theme) {
    return theme.seed;
}
inline QColor primaryText(const TavoTheme& theme) {
    return QColor::fromRgba(theme.isDark() ? 0xFFEEF2F7 : 0xFF1B2430);
}
inline QColor mutedText(const TavoTheme& theme) {
    return QColor::fromRgba(theme.isDark() ? 0xFF95A0B2 : 0xFF667085);
}

} // namespace velyn::dashboard
