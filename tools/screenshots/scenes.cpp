#include "scenes.h"

#include "views/gallery_page.h"

namespace velyn::screenshots {

namespace {

SceneBuilder gallery(QList<GallerySection> sections) {
    return [sections](SceneContext&) { return std::make_unique<GalleryPage>(sections); };
}

} // namespace

void registerScenes(SceneRegistry& registry) {
    registry.add(QStringLiteral("gallery-colours"), gallery({GallerySection::colourRoles}), true);
    registry.add(QStringLiteral("gallery-fixed-colours"), gallery({GallerySection::fixedColours}), true);
    registry.add(QStringLiteral("gallery-type"), gallery({GallerySection::typeScale}), true);
    registry.add(QStringLiteral("gallery-serif"), gallery({GallerySection::serifStyles}), true);
    registry.add(QStringLiteral("gallery-icons"), gallery({GallerySection::strokeIcons}), true);

    // HOOK(overlay): the notice, dialog and sheet scenes go here, one registry.add each, building a page
    // and opening the overlay over it from SceneContext::afterShown.
}

} // namespace velyn::screenshots
