#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace velyn {
class ManualUiClock;
}

namespace velyn::screenshots {

enum class SceneTheme { dark, light };
enum class SceneLayout { narrow, wide };
enum class SceneLanguage { zh, en };

// One shot of a scene: its theme, window size and language.
struct SceneVariant {
    SceneTheme theme = SceneTheme::dark;
    SceneLayout layout = SceneLayout::narrow;
    SceneLanguage language = SceneLanguage::en;

    // The window size of the layout: 420 by 860 narrow, 1100 by 760 wide.
    QSize size() const;

    bool operator==(const SceneVariant&) const = default;
};

// What a scene builder gets: the variant being shot and the frozen clock of the toolkit.
struct SceneContext {
    SceneVariant variant;
    QSize size;
    ManualUiClock& clock;
    // Set by a builder that needs its widget on screen before the shot (to open a notice, a dialog or a
    // sheet over it, or to move the clock on); run once after the widget is shown and laid out.
    std::function<void(QWidget& root)> afterShown;

    bool isNarrow() const { return variant.layout == SceneLayout::narrow; }
};

using SceneBuilder = std::function<std::unique_ptr<QWidget>(SceneContext& context)>;

struct Scene {
    QString name;
    SceneBuilder build;
    // Scenes with text are shot in every language; the others once.
    bool showsText = true;
};

// The named scenes the screenshot tool can render.
class SceneRegistry {
public:
    // Adds a scene; a name may be used once (std::invalid_argument otherwise).
    void add(QString name, SceneBuilder build, bool showsText);

    const std::vector<Scene>& scenes() const { return m_scenes; }
    // The scene of that name, or none.
    const Scene* find(const QString& name) const;

private:
    std::vector<Scene> m_scenes;
};

// Every variant a scene is shot in: both themes, both layouts and, with text, both languages.
QList<SceneVariant> variantsOf(const Scene& scene);

// "<scene>-<theme>-<layout>-<language>.png"; without text "<scene>-<theme>-<layout>.png".
QString fileNameOf(const Scene& scene, const SceneVariant& variant);

} // namespace velyn::screenshots
