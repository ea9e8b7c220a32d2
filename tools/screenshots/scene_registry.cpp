/*
 * Keeps the scenes in the order they were added and spreads each into its variants and file names.
 * Names are unique in the registry, and the variant parts tell one scene's files apart, so shots
 * do not overwrite each other.
 */
#include "scene_registry.h"

#include <stdexcept>

namespace velyn::screenshots {

namespace {

constexpr QSize narrowSize{420, 860};
constexpr QSize wideSize{1100, 760};

QString nameOf(SceneTheme theme) {
    return theme == SceneTheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

QString nameOf(SceneLayout layout) {
    return layout == SceneLayout::narrow ? QStringLiteral("narrow") : QStringLiteral("wide");
}

QString nameOf(SceneLanguage language) {
    return language == SceneLanguage::zh ? QStringLiteral("zh") : QStringLiteral("en");
}

} // namespace

QSize SceneVariant::size() const {
    return layout == SceneLayout::narrow ? narrowSize : wideSize;
}

void SceneRegistry::add(QString name, SceneBuilder build, bool showsText) {
    // Checked before the name is moved from; on a throw the list is unchanged.
    if (name.isEmpty() || find(name))
        throw std::invalid_argument("scene name empty or used twice: " + name.toStdString());
    m_scenes.push_back(Scene{std::move(name), std::move(build), showsText});
}

// The pointer leads into the vector, so a later add() may invalidate it. Finish registering before
// keeping any.
const Scene* SceneRegistry::find(const QString& name) const {
    for (const Scene& scene : m_scenes) {
        if (scene.name == name)
            return &scene;
    }
    return nullptr;
}

QList<SceneVariant> variantsOf(const Scene& scene) {
    QList<SceneVariant> variants;
    const QList<SceneLanguage> languages = scene.showsText
                                               ? QList<SceneLanguage>{SceneLanguage::zh, SceneLanguage::en}
                                               : QList<SceneLanguage>{SceneLanguage::en};
    // With text this gives 2 x 2 x 2 = 8 variants, otherwise 4. Language changes fastest:
    // dark-narrow-zh, dark-narrow-en, then dark-wide-zh.
    for (SceneTheme theme : {SceneTheme::dark, SceneTheme::light}) {
        for (SceneLayout layout : {SceneLayout::narrow, SceneLayout::wide}) {
            for (SceneLanguage language : languages)
                variants.append({theme, layout, language});
        }
    }
    return variants;
}

QString fileNameOf(const Scene& scene, const SceneVariant& variant) {
    QStringList parts{scene.name, nameOf(variant.theme), nameOf(variant.layout)};
    // The language is left out only where a single one is shot, so no two variants share a name.
    if (scene.showsText)
        parts << nameOf(variant.language);
    return parts.join(QLatin1Char('-')) + QStringLiteral(".png");
}

} // namespace velyn::screenshots
