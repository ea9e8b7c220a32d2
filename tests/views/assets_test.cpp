/*
 * Loads the bundled images by asset path and checks that they reach the places that show them, the
 * main window and the tray. A missing file yields a null image or icon rather than an error, so
 * the tests ask for isNull() before looking further.
 */
#include "assets/asset_images.h"
#include "desktop/tray.h"
#include "desktop_ui/main_window.h"
#include "desktop_ui/system_tray.h"

#include "desktop/log_capture.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// Maps the asset path to its resource path and decodes it directly, giving access to the real size
// and pixels, which an icon would not show as plainly.
QImage assetImage(const char* assetPath) {
    return QImage(velyn::assetResourcePath(QString::fromLatin1(assetPath)));
}

TEST(Assets, TrayIconLoadsFromItsAssetPathWithRoomForDoubleDensity) {
    const QImage image = assetImage(velyn::Tray::iconPath);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(64, 64));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);     // rounded corner
    EXPECT_EQ(qAlpha(image.pixel(32, 10)), 255); // filled tile
    EXPECT_FALSE(velyn::loadAssetIcon(QString::fromLatin1(velyn::Tray::iconPath)).isNull());
}

TEST(Assets, ApplicationIconLoadsAndIsTheMainWindowsIcon) {
    const QImage image = assetImage(velyn::appIconAssetPath);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1024, 1024));

    // Nothing here sets an icon, so the window must have taken one during construction.
    const velyn::MainWindow window;
    EXPECT_FALSE(window.windowIcon().isNull());
}

TEST(Assets, AMissingAssetGivesANullIcon) {
    EXPECT_TRUE(velyn::loadAssetIcon(QStringLiteral("assets/images/none.png")).isNull());
}

TEST(Assets, TheTrayShowsTheIconFromTheAssetsWithoutAnEmptyIconFirst) {
    // Declared before the tray so that it also captures messages from the tray's construction.
    const velyn::test::QtMessageCapture log;
    velyn::SystemTray tray;
    // Setting the tooltip first must not make the tray visible: Qt warns "No Icon set" when a tray
    // icon is shown without an icon, and the last check looks for that message.
    tray.setToolTip(QStringLiteral("Velyn"));
    EXPECT_TRUE(tray.icon().isNull());
    tray.setIcon(QString::fromLatin1(velyn::Tray::iconPath));
    EXPECT_FALSE(tray.icon().isNull());
    tray.destroy();
    EXPECT_FALSE(log.contains(QStringLiteral("No Icon set")));
}

} // namespace
