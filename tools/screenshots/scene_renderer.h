#pragma once

#include "scene_registry.h"

#include "common/clock.h"
#include "theme/tavo_theme.h"
#include "widgets/ui_clock.h"

#include <QImage>

#include <functional>

namespace velyn::screenshots {

// Holds the process in the state a shot is taken in while it lives: the variant's theme and language,
// the wall clock and the toolkit's clock stopped at a fixed moment, animations off. The theme and the
// animation switch are put back afterwards; the language stays as the last shot left it.
class SceneEnvironment {
public:
    explicit SceneEnvironment(const SceneVariant& variant);
    ~SceneEnvironment();
    SceneEnvironment(const SceneEnvironment&) = delete;
    SceneEnvironment& operator=(const SceneEnvironment&) = delete;

    ManualUiClock& clock() { return m_uiClock; }

    // The wall-clock time every shot is taken at: 2025-05-20 09:41 UTC.
    static qint64 frozenMillis();

private:
    TavoTheme m_previousTheme;
    bool m_previousMotion;
    ManualClock m_wallClock;
    ScopedClock m_wallClockInUse;
    ManualUiClock m_uiClock;
};

// Builds the scene for the variant, shows it off screen at the variant's size, settled as it is shot, and
// hands it to `visit` before it goes. False when the scene built nothing.
bool visitScene(const Scene& scene, const SceneVariant& variant, const std::function<void(QWidget& root)>& visit);

// Builds the scene for the variant, shows it off screen at the variant's size and takes its picture.
QImage renderScene(const Scene& scene, const SceneVariant& variant);

} // namespace velyn::screenshots
