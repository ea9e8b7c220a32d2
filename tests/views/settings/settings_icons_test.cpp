/*
 * Draws the settings icons one by one and checks that each is valid SVG with a shape of its own.
 */
#include "settings/settings_widgets.h"

#include <QSet>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace velyn {
namespace {

TEST(SettingsIcons, EachNamesAStrokeIconOfItsOwn) {
    QSet<QString> shapes;
    // chevronRight has to stay the last enumerator, since the count comes from it.
    const int count = int(SettingsIcon::chevronRight) + 1;
    for (int i = 0; i < count; ++i) {
        const IconSvg icon = strokeIconOf(SettingsIcon(i))(QColor(Qt::red), 18);
        EXPECT_EQ(icon.size, 18);
        EXPECT_TRUE(QSvgRenderer(icon.text.toUtf8()).isValid()) << i;
        shapes.insert(icon.text);
    }
    EXPECT_EQ(shapes.size(), count);
}

} // namespace
} // namespace velyn
