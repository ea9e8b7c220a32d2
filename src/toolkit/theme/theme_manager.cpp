/*
 * Settles the brightness and text scale from the user's and the platform's settings and holds the
 * theme in effect. A setter returns early when nothing changes. Otherwise it stores the new value,
 * rebuilds the objects that depend on it and only then emits the signal, so that listeners read
 * finished state.
 */
#include "theme/theme_manager.h"

#include "common/text_scale.h"

#include <algorithm>

namespace velyn {

namespace {
constexpr double kOversizedTopInsetShare = 0.3;
constexpr double kCappedTopInset = 20;

qreal clampTextScale(qreal scale) {
    return std::clamp(scale, ThemeManager::kMinTextScale, ThemeManager::kMaxTextScale);
}
} // namespace

double resolveTextScale(const TextScale& setting, double platformFactor) {
    return clampTextScale(setting.enable ? setting.scale : platformFactor);
}

Brightness resolveBrightness(ThemeMode mode, Brightness platform) {
    switch (mode) {
    case ThemeMode::light:
        return Brightness::light;
    case ThemeMode::dark:
        return Brightness::dark;
    case ThemeMode::system:
        break;
    }
    return platform;
}

// At a height of 800 the limit is 240: an inset of 250 becomes 20, while 240 itself stays.
double adjustedTopPadding(double topPadding, double viewHeight) {
    return topPadding > kOversizedTopInsetShare * viewHeight ? kCappedTopInset : topPadding;
}

ThemeManager::ThemeManager()
    : m_theme(TavoTheme::dark())
    , m_textScale(clampTextScale(defaultTextScaleFactor())) {
    rebuild();
}

ThemeManager& ThemeManager::instance() {
    static ThemeManager manager;
    return manager;
}

void ThemeManager::apply(Brightness brightness, qreal textScale) {
    textScale = clampTextScale(textScale);
    // Only the brightness is compared, so a theme given to setTheme survives a call with the same
    // brightness, such as the one from setTextScale.
    const bool sameTheme = brightness == m_theme.brightness;
    if (sameTheme && qFuzzyCompare(textScale, m_textScale))
        return;
    if (!sameTheme)
        m_theme = TavoTheme::of(brightness);
    m_textScale = textScale;
    rebuild();
    emit changed();
}

void ThemeManager::setTheme(TavoTheme theme) {
    if (theme == m_theme)
        return;
    m_theme = std::move(theme);
    rebuild();
    emit changed();
}

void ThemeManager::setTextScale(qreal scale) {
    apply(m_theme.brightness, scale);
}

// Replaces both objects: a reference taken earlier from commonTheme() or measure() dangles
// afterwards.
void ThemeManager::rebuild() {
    const auto theme = [this]() -> const TavoTheme& { return m_theme; };
    m_commonTheme = std::make_unique<CommonTheme>(theme, m_textScale);
    m_measure = std::make_unique<Measure>(theme, m_textScale);
    setCurrentTextScaleFactor(m_textScale);
}

} // namespace velyn

#include "moc_theme_manager.cpp"
