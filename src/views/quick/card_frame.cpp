/*
 * Sets a card's fixed height at once and again whenever the theme changes.
 */
#include "quick/card_frame.h"

#include "common/utils.h"
#include "theme/theme_manager.h"

#include <QWidget>

#include <cmath>

namespace velyn {

void keepGridHeight(QWidget& card, int rows) {
    const auto apply = [&card, rows] {
        card.setFixedHeight(int(std::lround(getWidgetHeight(rows, ThemeManager::instance().textScale()))));
    };
    apply();
    // The card is the connection's context, so the lambda's reference to it is not used after its
    // destruction.
    QObject::connect(&ThemeManager::instance(), &ThemeManager::changed, &card, apply);
}

} // namespace velyn
