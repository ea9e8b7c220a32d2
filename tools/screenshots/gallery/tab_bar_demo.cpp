#include "gallery/tab_bar_demo.h"

#include "enum/enums.h"
#include "theme/theme_manager.h"
#include "widgets/tab_bar/common_tab_bar.h"

#include <QVBoxLayout>
#include <QWidget>

namespace velyn {

namespace {

CommonTabBar<Mode>* makeModeBar(QWidget* parent, std::optional<Mode> selected,
                                std::vector<Mode> disabled = {}) {
    const ColorScheme& scheme = currentTheme().scheme;
    auto* bar = new CommonTabBar<Mode>(parent);
    bar->setAccessibleName(QStringLiteral("Mode"));
    // Disabled before the segments exist, so they start out greyed rather than fading to it.
    bar->setDisabledKeys(disabled);
    bar->setSegments({{Mode::rule, {QStringLiteral("Rule"), 14.0, std::nullopt}},
                      {Mode::global, {QStringLiteral("Global"), 14.0, std::nullopt}},
                      {Mode::direct, {QStringLiteral("Direct"), 14.0, std::nullopt}}});
    // The rule mode's colours on the dashboard: the secondary container, or the secondary colour without one.
    bar->setThumbColor(scheme.secondaryContainer.isValid() ? scheme.secondaryContainer : scheme.secondary);
    bar->setPadding(QMargins(4, 4, 4, 4));
    bar->setSelectedKey(selected);
    bar->setOnSelected([bar](const Mode& mode) { bar->setSelectedKey(mode); });
    return bar;
}

} // namespace

QWidget* makeTabBarDemo(QWidget* parent) {
    auto* demo = new QWidget(parent);
    auto* column = new QVBoxLayout(demo);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    column->addWidget(makeModeBar(demo, Mode::global));

    CommonTabBar<Mode>* mirrored = makeModeBar(demo, Mode::rule, {Mode::direct});
    mirrored->setLayoutDirection(Qt::RightToLeft);
    column->addWidget(mirrored);

    column->addWidget(makeModeBar(demo, std::nullopt));
    column->addStretch();
    demo->resize(360, 200);
    return demo;
}

} // namespace velyn
