#pragma once

#include "common/text_scale.h"
#include "enum/enums.h"
#include "models/config.h"
#include "theme/common_theme.h"
#include "theme/measure.h"
#include "theme/tavo_theme.h"

#include <QObject>

namespace velyn {

// The text scale in effect: the user's own when switched on, else the platform's; always within 0.8..1.4.
double resolveTextScale(const TextScale& setting, double platformFactor = defaultTextScaleFactor());

// Which theme a mode shows; the system mode follows the platform's brightness.
Brightness resolveBrightness(ThemeMode mode, Brightness platform);

// A top inset of more than 0.3 of the view's height is taken for a platform quirk and capped at 20; any
// other inset stays as it is.
double adjustedTopPadding(double topPadding, double viewHeight);

// Holds the theme in effect and the text scale of the current build; every custom-painted widget reads
// its colours and text styles from here and repaints on `changed`. Each change builds a new `CommonTheme`
// and `Measure` (their caches start empty) and moves `currentTextScaleFactor()` along.
class ThemeManager final : public QObject {
    Q_OBJECT
public:
    static constexpr double kMinTextScale = 0.8;
    static constexpr double kMaxTextScale = 1.4;

    static ThemeManager& instance();

    const TavoTheme& theme() const { return m_theme; }
    qreal textScale() const { return m_textScale; }
    Brightness brightness() const { return m_theme.brightness; }
    const CommonTheme& commonTheme() const { return *m_commonTheme; }
    const Measure& measure() const { return *m_measure; }

    // The theme of a brightness and a text scale (clamped) in one step: at most one `changed`.
    void apply(Brightness brightness, qreal textScale);
    void setTheme(TavoTheme theme);
    void setTextScale(qreal scale);

signals:
    void changed();

private:
    ThemeManager();
    void rebuild();

    TavoTheme m_theme;
    qreal m_textScale = 1.0;
    std::unique_ptr<CommonTheme> m_commonTheme;
    std::unique_ptr<Measure> m_measure;
};

// The text scale the theme applies now, for code that sizes text.
inline qreal appliedTextScale() {
    return ThemeManager::instance().textScale();
}

// Shorthand for the theme in effect.
inline const TavoTheme& currentTheme() {
    return ThemeManager::instance().theme();
}

} // namespace velyn
