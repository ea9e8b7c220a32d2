/*
 * Renders registered scenes to images with renderScene and checks what comes out: image size,
 * theme background, drawn content, and the file names a scene is shot under. A registry maps names
 * to builders, and renderScene takes one scene with a theme, layout and language and hands the
 * builder a SceneContext. One probe scene records the process state it finds while being built, so
 * the test can compare the state during a render with the state afterwards. Clock, theme and
 * animations are process-wide, so a render has to put them back.
 */
#include "scene_renderer.h"
#include "scenes.h"

#include "common/clock.h"
#include "l10n/app_localizations.h"
#include "theme/theme_manager.h"
#include "widgets/ui_clock.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

using velyn::screenshots::Scene;
using velyn::screenshots::SceneContext;
using velyn::screenshots::SceneLanguage;
using velyn::screenshots::SceneLayout;
using velyn::screenshots::SceneRegistry;
using velyn::screenshots::SceneTheme;
using velyn::screenshots::SceneVariant;

SceneRegistry rendererScenes() {
    SceneRegistry registry;
    velyn::screenshots::registerScenes(registry);
    return registry;
}

// Samples every third pixel in both directions, so about one pixel in nine is read. A 420 by 860
// image gives 140 columns times 287 rows, 40180 samples. A null image has zero width and height
// and yields 0, which fails the callers' lower bounds.
int distinctColours(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    }
    return int(colours.size());
}

TEST(SceneRenderer, RendersAGallerySceneAtTheLayoutSizeInTheVariantsTheme) {
    const SceneRegistry registry = rendererScenes();
    const Scene* scene = registry.find(QStringLiteral("gallery-colours"));
    ASSERT_NE(scene, nullptr);

    const QImage dark = renderScene(*scene, {SceneTheme::dark, SceneLayout::narrow, SceneLanguage::en});
    const QImage light = renderScene(*scene, {SceneTheme::light, SceneLayout::wide, SceneLanguage::zh});

    // The sizes are asserted, not just expected, because the pixel reads below need coordinates
    // inside the image.
    ASSERT_EQ(dark.size(), QSize(420, 860));
    ASSERT_EQ(light.size(), QSize(1100, 760));
    // The page background of each theme, in the bottom corner below the cards.
    EXPECT_EQ(dark.pixel(2, dark.height() - 3), velyn::TavoTheme::dark().page.rgba());
    // In the wide layout this reads x 2, y 757 of an image 760 high.
    EXPECT_EQ(light.pixel(2, light.height() - 3), velyn::TavoTheme::light().page.rgba());
    // Drawn content, not an empty page: text, swatches and card edges.
    EXPECT_GT(distinctColours(dark), 20);
    EXPECT_GT(distinctColours(light), 20);
}

TEST(SceneRenderer, EveryRegisteredSceneRenders) {
    const SceneRegistry registry = rendererScenes();
    ASSERT_FALSE(registry.scenes().empty());
    for (const Scene& scene : registry.scenes()) {
        const QImage image = renderScene(scene, {SceneTheme::light, SceneLayout::narrow, SceneLanguage::zh});
        EXPECT_EQ(image.size(), QSize(420, 860)) << scene.name.toStdString();
        // The floor is lower than for the gallery scene because this loop covers scenes of every
        // kind: more than four sampled colours is enough.
        EXPECT_GT(distinctColours(image), 4) << scene.name.toStdString();
    }
}

TEST(SceneRenderer, BuildsTheSceneWithTimeFrozenAnimationsOffAndTheVariantsLanguage) {
    const velyn::TavoTheme themeBefore = velyn::ThemeManager::instance().theme();
    // Animations are switched on first, so that finding them off inside the builder and on again
    // afterwards both say something about renderScene.
    velyn::motion::setEnabled(true);

    // Declared before the registry because the stored builder captures it by reference. Several
    // fields start at the value their check rejects, such as motion true and lightTheme false, so
    // a builder that never ran fails the test. The timerFired flag starts at the value it should
    // keep.
    struct Seen {
        bool motion = true;
        bool clockIsTheContexts = false;
        qint64 wallMillis = 0;
        bool lightTheme = false;
        QString darkLabel;
        QSize shownSize;
        bool timerFired = false;
    } seen;

    SceneRegistry registry;
    registry.add(
        QStringLiteral("probe"),
        [&seen](SceneContext& context) {
            seen.motion = velyn::motion::enabled();
            // Compares addresses: the installed clock has to be the very object the context
            // carries, not just an equal one.
            seen.clockIsTheContexts = velyn::ManualUiClock::current() == &context.clock;
            seen.wallMillis = velyn::Clock::instance().nowMillis();
            seen.lightTheme = !velyn::currentTheme().isDark();
            seen.darkLabel = velyn::appLocalizations().dark();
            auto root = std::make_unique<QWidget>();
            auto* timer = new velyn::UiTimer(root.get());
            timer->setSingleShot(true);
            QObject::connect(timer, &velyn::UiTimer::timeout, [&seen] { seen.timerFired = true; });
            // With a delay of 1 ms, even a small step of the toolkit's clock during the render
            // would set the flag.
            timer->start(std::chrono::milliseconds(1));
            // The builder only leaves this callback behind. It gets the widget once it is shown,
            // so the size it records is that of the layout and not of the bare QWidget made here.
            context.afterShown = [&seen](QWidget& shown) { seen.shownSize = shown.size(); };
            return root;
        },
        true);

    const QImage image = renderScene(*registry.find(QStringLiteral("probe")),
                                     {SceneTheme::light, SceneLayout::wide, SceneLanguage::zh});

    EXPECT_FALSE(image.isNull());
    EXPECT_FALSE(seen.motion);
    EXPECT_TRUE(seen.clockIsTheContexts);
    // The wall clock is separate from the toolkit's clock and is checked on its own: one gives the
    // date and time, the other drives timers.
    EXPECT_EQ(seen.wallMillis, velyn::screenshots::SceneEnvironment::frozenMillis());
    EXPECT_TRUE(seen.lightTheme);
    EXPECT_EQ(seen.darkLabel, QStringLiteral("深色"));
    EXPECT_EQ(seen.shownSize, QSize(1100, 760));
    EXPECT_FALSE(seen.timerFired); // the toolkit's time did not move

    // Afterwards the process is back on the real clock, with its theme and animations.
    EXPECT_EQ(velyn::ManualUiClock::current(), nullptr);
    EXPECT_TRUE(velyn::motion::enabled());
    EXPECT_EQ(velyn::ThemeManager::instance().theme(), themeBefore);
}

// The last argument of add marks a scene that contains text. Such a scene gets two themes times
// two layouts times two languages, 8 files; without text the language drops out and 4 remain.
TEST(SceneRegistry, ShootsTextScenesInBothLanguagesAndOthersOnce) {
    SceneRegistry registry;
    const auto empty = [](SceneContext&) { return std::make_unique<QWidget>(); };
    registry.add(QStringLiteral("words"), empty, true);
    registry.add(QStringLiteral("pictures"), empty, false);
    // A name can be registered once, even if the flag differs. The 8 files expected for "words"
    // below also show that the refused call left the first entry, with its text flag, as it was.
    EXPECT_THROW(registry.add(QStringLiteral("words"), empty, false), std::invalid_argument);

    const Scene& words = *registry.find(QStringLiteral("words"));
    const Scene& pictures = *registry.find(QStringLiteral("pictures"));
    QStringList wordFiles;
    for (const SceneVariant& variant : variantsOf(words))
        wordFiles << fileNameOf(words, variant);
    QStringList pictureFiles;
    for (const SceneVariant& variant : variantsOf(pictures))
        pictureFiles << fileNameOf(pictures, variant);

    EXPECT_EQ(wordFiles.size(), 8);
    // Putting the names in a set shows that no two variants would overwrite each other's file.
    EXPECT_EQ(QSet<QString>(wordFiles.begin(), wordFiles.end()).size(), 8);
    EXPECT_TRUE(wordFiles.contains(QStringLiteral("words-dark-narrow-zh.png")));
    EXPECT_TRUE(wordFiles.contains(QStringLiteral("words-light-wide-en.png")));
    // The whole list is compared, so the order counts too: dark before light, and narrow before
    // wide within each theme.
    EXPECT_EQ(pictureFiles, (QStringList{"pictures-dark-narrow.png", "pictures-dark-wide.png",
                                         "pictures-light-narrow.png", "pictures-light-wide.png"}));
}

} // namespace
