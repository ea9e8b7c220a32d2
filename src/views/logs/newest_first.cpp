#include "logs/newest_first.h"

#include "widgets/motion/curves.h"

#include <QAbstractItemView>
#include <QScrollBar>

#include <cmath>

namespace velyn {

FollowNewest::FollowNewest(QAbstractItemView& view, std::function<void()> onCancel)
    : QObject(&view)
    , m_view(&view)
    , m_onCancel(std::move(onCancel))
    , m_progress(kDuration, this) {
    connect(&m_progress, &motion::AnimationController::valueChanged, this, [this](qreal t) {
        if (QScrollBar* scroll = bar()) {
            m_moving = true;
            scroll->setValue(int(std::lround(m_from * (1.0 - motion::curves::easeOut.at(t)))));
            m_moving = false;
        }
    });
    // A scroll the user makes is an action of the bar; ours are plain value changes.
    connect(view.verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int) {
        if (m_moving)
            return;
        m_progress.setValue(0);
        if (m_enabled && m_onCancel)
            m_onCancel();
    });
}

QScrollBar* FollowNewest::bar() const {
    return m_view ? m_view->verticalScrollBar() : nullptr;
}

void FollowNewest::setEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled)
        toTop();
    else
        m_progress.setValue(0);
}

void FollowNewest::rowsArrived(std::optional<qsizetype> inserted) {
    QScrollBar* scroll = bar();
    if (!scroll || (inserted && *inserted <= 0))
        return;
    const int before = scroll->value();
    // The view lays new rows out lazily; the range must include them before the position is set.
    m_view->doItemsLayout();
    if (m_enabled) {
        toTop();
        return;
    }
    if (!inserted)
        return;
    // Rows may differ in height (a log line shows its whole text): the new rows' own heights.
    int added = 0;
    for (int row = 0; row < int(*inserted); ++row)
        added += m_view->sizeHintForRow(row);
    m_moving = true;
    scroll->setValue(before + added);
    m_moving = false;
}

void FollowNewest::toTop() {
    QScrollBar* scroll = bar();
    if (!scroll || scroll->value() == scroll->minimum())
        return;
    m_from = scroll->value();
    if (!motion::shouldAnimate()) {
        m_moving = true;
        scroll->setValue(scroll->minimum());
        m_moving = false;
        return;
    }
    m_progress.setValue(0);
    m_progress.forward();
}

} // namespace velyn

#include "moc_newest_first.cpp"
