#include "widgets/scaffold/scroll_direction_watch.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace velyn {

ScrollDirectionWatch::ScrollDirectionWatch(QAbstractScrollArea& area, std::function<void(bool)> onScroll)
    : QObject(&area)
    , m_bar(area.verticalScrollBar())
    , m_onScroll(std::move(onScroll)) {
    connect(m_bar, &QAbstractSlider::actionTriggered, this, &ScrollDirectionWatch::onAction);
}

void ScrollDirectionWatch::onAction(int) {
    // While an action is reported the bar's position already holds where it goes and its value where it
    // was.
    const int delta = m_bar->sliderPosition() - m_bar->value();
    if (delta != 0)
        m_onScroll(delta < 0);
}

} // namespace velyn

#include "moc_scroll_direction_watch.cpp"
