// The picture of what lies under a widget: kept without alpha only where nothing shown of it is see-through.

#include "widgets/beneath_picture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>
#include <QWidget>

namespace {

// A window of 60 × 60 with a 20 × 20 widget at `at` that takes the picture of what lies under it.
struct Scene {
    explicit Scene(bool windowFillsItsBackground, QPoint at = QPoint(10, 10)) {
        window.resize(60, 60);
        if (!windowFillsItsBackground) {
            window.setAttribute(Qt::WA_TranslucentBackground);
            window.setAttribute(Qt::WA_NoSystemBackground);
        }
        QPalette colours = window.palette();
        colours.setColor(QPalette::Window, QColor::fromRgba(0xFF336699));
        window.setPalette(colours);
        over.setGeometry(QRect(at, QSize(20, 20)));
    }
    QWidget window;
    QWidget over{&window};
    velyn::BeneathPicture beneath{over};
};

TEST(BeneathPictureTest, AnOpaquePictureDropsItsAlphaAndKeepsItsPixelsAndASeeThroughOneKeepsIt) {
    struct Case {
        const char* what;
        bool windowFills;
        QPoint at;
        bool alphaKept;
        QRgb pixel;
    };
    const Case cases[] = {
        {"over a window that fills its background", true, {10, 10}, false, 0xFF336699},
        // What lies beyond the window's edge is never shown.
        {"hanging over the edge of such a window", true, {50, 50}, false, 0xFF336699},
        {"over a see-through window", false, {10, 10}, true, 0x00000000},
    };
    for (const Case& c : cases) {
        Scene scene(c.windowFills, c.at);
        const QImage picture = scene.beneath.picture().toImage();
        ASSERT_EQ(picture.size(), QSize(20, 20)) << c.what;
        EXPECT_EQ(picture.hasAlphaChannel(), c.alphaKept) << c.what;
        EXPECT_EQ(picture.pixel(5, 5), c.pixel) << c.what;
    }
}

TEST(BeneathPictureTest, ARefreshTakesANewPictureWithANewKey) {
    Scene scene(true);
    const qint64 first = scene.beneath.picture().cacheKey();
    EXPECT_EQ(scene.beneath.picture().cacheKey(), first) << "taken again with nothing changed";
    scene.beneath.refresh();
    EXPECT_NE(scene.beneath.picture().cacheKey(), first);
}

} // namespace
