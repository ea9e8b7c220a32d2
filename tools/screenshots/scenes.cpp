#include "scenes.h"

#include "theme/theme_manager.h"
#include "views/gallery_page.h"
#include "widgets/charts/charts_demo.h"
#include "widgets/editors/editors_demo.h"
#include "widgets/tab_bar/tab_bar_demo.h"

#include <QPainter>
#include <QVBoxLayout>

namespace velyn::screenshots {

namespace {

SceneBuilder gallery(QList<GallerySection> sections) {
    return [sections](SceneContext&) { return std::make_unique<GalleryPage>(sections); };
}

// A page in the theme's page colour holding one element's demo at its natural height.
class DemoPage final : public QWidget {
public:
    explicit DemoPage(QWidget* (*makeDemo)(QWidget*)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->addWidget(makeDemo(this));
        layout->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), currentTheme().page); }
};

SceneBuilder demo(QWidget* (*makeDemo)(QWidget*)) {
    return [makeDemo](SceneContext&) { return std::make_unique<DemoPage>(makeDemo); };
}

} // namespace

void registerScenes(SceneRegistry& registry) {
    registry.add(QStringLiteral("gallery-colours"), gallery({GallerySection::colourRoles}), true);
    registry.add(QStringLiteral("gallery-fixed-colours"), gallery({GallerySection::fixedColours}), true);
    registry.add(QStringLiteral("gallery-type"), gallery({GallerySection::typeScale}), true);
    registry.add(QStringLiteral("gallery-serif"), gallery({GallerySection::serifStyles}), true);
    registry.add(QStringLiteral("gallery-icons"), gallery({GallerySection::strokeIcons}), true);
    registry.add(QStringLiteral("gallery-tab-bar"), demo(&makeTabBarDemo), false);
    registry.add(QStringLiteral("gallery-charts"), demo(&makeChartsDemo), false);
    registry.add(QStringLiteral("gallery-editors"), demo(&makeEditorsDemo), true);

    // HOOK(overlay): the notice, dialog and sheet scenes go here, one registry.add each, building a page
    // and opening the overlay over it from SceneContext::afterShown.
}

} // namespace velyn::screenshots
