#include "widgets/drag_scroll.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>

#include <cstdlib>

namespace velyn {

MouseDragScroll* MouseDragScroll::install(QAbstractScrollArea& area) {
    if (MouseDragScroll* installed = of(area))
        return installed;
    return new MouseDragScroll(area);
}

MouseDragScroll* MouseDragScroll::of(const QAbstractScrollArea& area) {
    return area.viewport()->findChild<MouseDragScroll*>(QString(), Qt::FindDirectChildrenOnly);
}

MouseDragScroll::MouseDragScroll(QAbstractScrollArea& area)
    : QObject(area.viewport())
    , m_area(&area) {
    area.viewport()->installEventFilter(this);
}

void MouseDragScroll::withdrawPress(const QPointF& global) {
    // Far outside every widget: buttons and rows take it as a press that ended elsewhere.
    const QPointF away(-QWIDGETSIZE_MAX, -QWIDGETSIZE_MAX);
    QMouseEvent release(QEvent::MouseButtonRelease, away, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    m_withdrawing = true;
    QCoreApplication::sendEvent(m_area->viewport(), &release);
    m_withdrawing = false;
}

bool MouseDragScroll::eventFilter(QObject* watched, QEvent* event) {
    // The viewport is this filter's parent: compared without reaching the area, which may be part way
    // through its destruction when the viewport gets its last events.
    if (watched != parent() || m_withdrawing)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        m_dragging = false;
        m_press.reset();
        if (mouse->button() == Qt::LeftButton) {
            m_press = mouse->position().toPoint();
            m_startValue = m_area->verticalScrollBar()->value();
        }
        return false;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_press || !(mouse->buttons() & Qt::LeftButton))
            return false;
        const QPoint moved = mouse->position().toPoint() - *m_press;
        if (!m_dragging) {
            QScrollBar* bar = m_area->verticalScrollBar();
            const bool vertical = std::abs(moved.y()) >= QApplication::startDragDistance() &&
                                  std::abs(moved.y()) > std::abs(moved.x());
            // A list that scrolls by whole rows cannot follow the pointer pixel by pixel.
            const auto* list = qobject_cast<const QAbstractItemView*>(m_area.data());
            const bool byPixel = !list || list->verticalScrollMode() == QAbstractItemView::ScrollPerPixel;
            if (!vertical || !byPixel || bar->maximum() <= bar->minimum() || (m_busy && m_busy()))
                return false;
            m_dragging = true;
            withdrawPress(mouse->globalPosition());
        }
        // As the user's own move of the bar: lists that follow their newest rows stop following.
        QScrollBar* bar = m_area->verticalScrollBar();
        bar->setSliderPosition(m_startValue - moved.y());
        bar->triggerAction(QAbstractSlider::SliderMove);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const bool dragged = m_dragging;
        m_dragging = false;
        m_press.reset();
        return dragged;
    }
    default:
        return false;
    }
}

} // namespace velyn

#include "moc_drag_scroll.cpp"
