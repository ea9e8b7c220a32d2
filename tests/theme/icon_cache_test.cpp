#include "theme/icon_cache.h"
#include "theme/svg_icon.h"
#include "theme/tavo_icons.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace velyn {
namespace {

// A cache whose renderer counts its calls.
struct CountingCache {
    int renders = 0;
    IconCache cache;

    explicit CountingCache(qsizetype capacity)
        : cache(capacity, [this](const IconSvg& icon, qreal ratio) {
            ++renders;
            return renderIconImage(icon, ratio);
        }) {}
};

const QColor kRed = QColor::fromRgba(0xFFFF0000);

TEST(IconCache, RendersAnIconOncePerColourSizeAndPixelRatio) {
    CountingCache counting(16);
    struct Ask {
        IconSvg icon;
        qreal ratio;
        int rendersAfter;
    };
    const Ask asks[] = {
        {TavoIcons::cloud(kRed, 18), 1, 1},
        {TavoIcons::cloud(kRed, 18), 1, 1},                 // kept
        {TavoIcons::cloud(QColor(Qt::blue), 18), 1, 2},     // another colour
        {TavoIcons::cloud(kRed, 24), 1, 3},                 // another size
        {TavoIcons::cloud(kRed, 18), 2, 4},                 // another pixel ratio
        {TavoIcons::cloudOff(kRed, 18), 1, 5},              // another shape
        {TavoIcons::cloud(QColor(Qt::blue), 18), 1, 5},     // all of them kept
        {TavoIcons::cloud(kRed, 18), 2, 5},
        // The same text laid into another square (screens resize an icon by its size alone).
        {IconSvg{TavoIcons::cloud(kRed, 18).text, 14}, 1, 6},
    };
    for (const Ask& ask : asks) {
        const QImage image = counting.cache.image(ask.icon, ask.ratio);
        EXPECT_EQ(counting.renders, ask.rendersAfter) << ask.icon.text.toStdString();
        EXPECT_EQ(image.devicePixelRatio(), ask.ratio);
        EXPECT_EQ(image.width(), qCeil(ask.icon.size * ask.ratio));
    }
}

TEST(IconCache, KeepsOnlyTheMostRecentlyAskedFor) {
    CountingCache counting(2);
    const IconSvg a = TavoIcons::sun(kRed, 18);
    const IconSvg b = TavoIcons::moon(kRed, 18);
    const IconSvg c = TavoIcons::code(kRed, 18);
    counting.cache.image(a, 1);
    counting.cache.image(b, 1);
    counting.cache.image(a, 1); // a is now the most recent: c pushes b out
    counting.cache.image(c, 1);
    EXPECT_EQ(counting.renders, 3);
    EXPECT_EQ(counting.cache.count(), 2);
    counting.cache.image(a, 1);
    EXPECT_EQ(counting.renders, 3);
    counting.cache.image(b, 1);
    EXPECT_EQ(counting.renders, 4);
}

QImage canvas(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

TEST(DrawIcon, LaysTheRenderedPictureCentredInTheBoxAndRendersItOnce) {
    CountingCache counting(4);
    const QImage expected = renderIconImage(TavoIcons::block(kRed, 20));
    struct Case {
        QRectF box;
        QPoint corner; // where the 20-unit square lands
    };
    const Case cases[] = {
        {QRectF(4, 6, 20, 20), {4, 6}},
        {QRectF(0, 0, 20, 30), {0, 5}}, // taller than wide: centred down the box
        {QRectF(0, 0, 30, 20), {5, 0}},
    };
    for (const Case& c : cases) {
        QImage image = canvas({40, 40});
        {
            QPainter painter(&image);
            drawIcon(painter, &TavoIcons::block, c.box, kRed, counting.cache);
        }
        EXPECT_EQ(image.copy(QRect(c.corner, expected.size())), expected) << c.box.x() << "," << c.box.y();
    }
    EXPECT_EQ(counting.renders, 1);
}

TEST(DrawIcon, TheColoursAlphaFadesTheWholeIcon) {
    CountingCache counting(4);
    QImage image = canvas({24, 24});
    {
        QPainter painter(&image);
        drawIcon(painter, &TavoIcons::plusCircle, QRectF(0, 0, 24, 24), QColor(255, 0, 0, 128), counting.cache);
    }
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            strongest = std::max(strongest, image.pixelColor(x, y).alpha());
    // The cross's two bars overlap in the middle; there too the icon shows at the colour's alpha, not above.
    EXPECT_NEAR(strongest, 128, 1);
    EXPECT_NEAR(image.pixelColor(12, 12).alpha(), 128, 1);
    EXPECT_GT(image.pixelColor(12, 12).red(), 250);
}

} // namespace
} // namespace velyn
