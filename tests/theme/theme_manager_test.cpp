/*
 * Exercises the path from settings to derived theme values. ThemeLayer passes the brightness and
 * text scale found in the providers to the process-wide ThemeManager, which holds the current
 * theme along with a CommonTheme for derived colours and a Measure for line heights. Those two
 * cache on first read and are replaced when the manager applies a real change. The first tests
 * build the caches directly with a local theme; the fixture tests go through the singleton and
 * must restore it afterwards.
 */
#include "common/text_scale.h"
#include "state/app_state_providers.h"
#include "state/settings_providers.h"
#include "theme/color_ext.h"
#include "theme/common_theme.h"
#include "theme/measure.h"
#include "theme/theme_manager.h"
#include "theme_layer.h"

#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

namespace velyn {
namespace {

TEST(CommonTheme, ADerivedColourIsComputedOnceAndKeptUnderItsName) {
    TavoTheme theme = TavoTheme::dark();
    // The explicit reference return type matters: without it the lambda would return a copy of the
    // theme. Capturing by reference lets the reassignment below be seen by later reads.
    const CommonTheme common([&theme]() -> const TavoTheme& { return theme; }, 1.2);
    EXPECT_DOUBLE_EQ(common.textScaleFactor(), 1.2);
    EXPECT_FALSE(common.isCached(QStringLiteral("darken3PrimaryContainer")));

    const QColor first = common.darken3PrimaryContainer();
    EXPECT_EQ(first, blendDarken(theme.scheme.primaryContainer, Brightness::dark, 0.3));
    EXPECT_TRUE(common.isCached(QStringLiteral("darken3PrimaryContainer")));
    EXPECT_FALSE(common.isCached(QStringLiteral("darken2SecondaryContainer")));

    // The scheme changes under it: the stored colour still answers within this build.
    theme = TavoTheme::light();
    // The cache is keyed by name alone and doesn't notice that the theme was swapped, so an old
    // colour disappears only with the object that holds it.
    EXPECT_EQ(common.darken3PrimaryContainer(), first);
    // A colour not read before is computed from the theme as it is now.
    EXPECT_EQ(common.darken2SecondaryContainer(),
              blendDarken(theme.scheme.secondaryContainer, Brightness::light, 0.2));

    // The next build starts with an empty cache.
    const CommonTheme next([&theme]() -> const TavoTheme& { return theme; }, 1.2);
    EXPECT_FALSE(next.isCached(QStringLiteral("darken3PrimaryContainer")));
    EXPECT_NE(next.darken3PrimaryContainer(), first);
}

TEST(Measure, LineHeightsAreLaidOutOnceAndScaleWithTheText) {
    const TavoTheme theme = TavoTheme::dark();
    int layouts = 0;
    // The layout function is passed in, so the test can count calls; it hands the work on to
    // Measure::layoutText and the heights stay real.
    const Measure measure(
        [&theme]() -> const TavoTheme& { return theme; }, 1.2,
        [&layouts](const QString& text, const TextStyle& style, std::optional<int> maxLines, qreal scale) {
            ++layouts;
            return Measure::layoutText(text, style, maxLines, scale);
        });
    const qreal body = measure.bodyMediumHeight();
    EXPECT_DOUBLE_EQ(measure.bodyMediumHeight(), body);
    EXPECT_EQ(layouts, 1) << "two reads lay the text out once";
    // Size times line height times scale: 15 * 1.45 = 21.75, and 21.75 * 1.2 = 26.1.
    EXPECT_DOUBLE_EQ(body, 15 * 1.45 * 1.2);
    EXPECT_DOUBLE_EQ(measure.bodySmallHeight(), 12 * 1.4 * 1.2);
    EXPECT_DOUBLE_EQ(measure.titleMediumHeight(), 16 * 1.3 * 1.2);
    // One layout for each of the three styles read; the repeated bodyMedium read added none.
    EXPECT_EQ(layouts, 3);
}

// Heights are whole multiples of the style's line height, 21.75 here at scale 1.0, while widths
// depend on the font and are only compared with each other.
TEST(Measure, ComputeTextSizeHonoursLinesAndScale) {
    const TavoTheme theme = TavoTheme::dark();
    const auto context = [&theme]() -> const TavoTheme& { return theme; };
    const TextStyle style = theme.textTheme.bodyMedium;
    const Measure normal(context, 1.0);
    const Measure large(context, 1.4);
    const QSizeF one = normal.computeTextSize(QStringLiteral("Connection log"), style);
    EXPECT_GT(one.width(), 0);
    EXPECT_DOUBLE_EQ(one.height(), style.lineHeight());
    EXPECT_GT(large.computeTextSize(QStringLiteral("Connection log"), style).width(), one.width());
    EXPECT_DOUBLE_EQ(normal.computeTextSize(QStringLiteral("a\nb\nc"), style).height(),
                     3 * style.lineHeight());
    // The third argument caps the lines: three lines of text limited to two measure 43.5 instead
    // of 65.25.
    EXPECT_DOUBLE_EQ(normal.computeTextSize(QStringLiteral("a\nb\nc"), style, 2).height(),
                     2 * style.lineHeight());
    // Empty text still takes up one line, so a label without content keeps its height.
    EXPECT_DOUBLE_EQ(normal.computeTextSize(QString(), style).height(), style.lineHeight());
}

// The manager is process-wide: every test leaves it as the program starts it.
class ThemeManagerTest : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so a test that stops halfway doesn't pass its light theme
    // or large scale on to the next one.
    void TearDown() override { ThemeManager::instance().apply(Brightness::dark, defaultTextScaleFactor()); }
};

TEST_F(ThemeManagerTest, EachChangeRebuildsTheCachesAndMovesTheSizeScale) {
    ThemeManager& manager = ThemeManager::instance();
    // Sets a known state before the spy is attached, so this call isn't counted whatever the
    // manager held before.
    manager.apply(Brightness::dark, 1.0);
    QSignalSpy changed(&manager, &ThemeManager::changed);

    manager.commonTheme().darken3PrimaryContainer();
    // Applying equal values must neither signal nor rebuild; the colour read just before is still
    // cached, which shows that the old CommonTheme survived.
    manager.apply(Brightness::dark, 1.0);
    EXPECT_EQ(changed.count(), 0) << "nothing changed";
    EXPECT_TRUE(manager.commonTheme().isCached(QStringLiteral("darken3PrimaryContainer")));

    // Brightness and scale change in one call and must give one signal. The requested 2.0 is
    // limited to 1.4, and the manager, both caches and the global factor have to agree on it.
    manager.apply(Brightness::light, 2.0);
    EXPECT_EQ(changed.count(), 1) << "one change for both parts";
    EXPECT_EQ(manager.theme(), TavoTheme::light());
    EXPECT_DOUBLE_EQ(manager.textScale(), 1.4);
    EXPECT_DOUBLE_EQ(manager.commonTheme().textScaleFactor(), 1.4);
    EXPECT_DOUBLE_EQ(manager.measure().textScale(), 1.4);
    EXPECT_DOUBLE_EQ(currentTextScaleFactor(), 1.4);
    EXPECT_FALSE(manager.commonTheme().isCached(QStringLiteral("darken3PrimaryContainer")));
    EXPECT_EQ(manager.commonTheme().darken3PrimaryContainer(),
              blendDarken(TavoTheme::light().scheme.primaryContainer, Brightness::light, 0.3));

    // 0.5 is raised to the lower bound 0.8. The brightness stays the same, so this is the second
    // signal in total.
    manager.setTextScale(0.5);
    EXPECT_DOUBLE_EQ(currentTextScaleFactor(), 0.8);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(ThemeManagerTest, TheRootLayerFollowsTheSettingsAndReportsTheViewSize) {
    // Declaration order sets lifetimes here: the layer is destroyed first, then the window with
    // its child view, and the provider container last.
    ProviderContainer ref;
    // A child of a shown window: its resizes arrive at once.
    QWidget window;
    auto* view = new QWidget(&window);
    window.show();
    QList<QSize> reported;
    ThemeLayer layer(ref, *view, [&reported](QSize size) { reported.append(size); });
    EXPECT_EQ(currentTheme().brightness, Brightness::dark) << "dark by default";

    ref.notifier(themeSettingProvider).update([](ThemeProps props) {
        props.themeMode = ThemeMode::light;
        props.textScale.enable = true;
        props.textScale.scale = 1.2;
        return props;
    });
    // Read straight after the update with no event loop turn between, so the layer has to react
    // synchronously.
    EXPECT_EQ(currentTheme().brightness, Brightness::light);
    EXPECT_DOUBLE_EQ(ThemeManager::instance().textScale(), 1.2);

    // The stored scale remains 1.2 but is switched off, so the text scale must return to the
    // default factor.
    ref.notifier(themeSettingProvider).update([](ThemeProps props) {
        props.themeMode = ThemeMode::system;
        props.textScale.enable = false;
        return props;
    });
    ref.notifier(systemBrightnessProvider).setState(Brightness::light);
    EXPECT_EQ(currentTheme().brightness, Brightness::light);
    // The theme was already light before system mode was chosen, so the light check alone proves
    // little; the move to dark shows that the platform value is followed.
    ref.notifier(systemBrightnessProvider).setState(Brightness::dark);
    EXPECT_EQ(currentTheme().brightness, Brightness::dark);
    EXPECT_DOUBLE_EQ(ThemeManager::instance().textScale(), defaultTextScaleFactor());

    view->resize(640, 480);
    view->resize(800, 600);
    // Only the last report is compared, which leaves open how many reports the earlier layout and
    // the two resizes produce.
    ASSERT_FALSE(reported.isEmpty());
    EXPECT_EQ(reported.last(), QSize(800, 600));
    const qsizetype count = reported.size();
    // An explicit call reports again even though the size hasn't changed, adding exactly one
    // entry.
    layer.reportViewSize();
    EXPECT_EQ(reported.size(), count + 1);
    EXPECT_EQ(reported.last(), QSize(800, 600));
}

} // namespace
} // namespace velyn
