#include "widgets/drag_scroll.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velyn {

namespace {

QScrollBar* barOf(const QAbstractScrollArea& area, Qt::Orientation orientation) {
    return orientation == Qt::Vertical ? area.verticalScrollBar() : area.horizontalScrollBar();
}

// Widgets whose own drag means something else: selecting or editing text, moving a slider.
bool keepsItsDrag(const QWidget& widget) {
    if (qobject_cast<const QAbstractSlider*>(&widget) || qobject_cast<const QLineEdit*>(&widget) ||
        qobject_cast<const QTextEdit*>(&widget) || qobject_cast<const QPlainTextEdit*>(&widget) ||
        qobject_cast<const QAbstractSpinBox*>(&widget) || qobject_cast<const QComboBox*>(&widget))
        return true;
    const auto* label = qobject_cast<const QLabel*>(&widget);
    return label && (label->textInteractionFlags() & Qt::TextSelectableByMouse);
}

// Sees every mouse press, move and release of the program once, and hands a drag to the scrollable under
// the press. One for the process, made with the first installed area.
class DragScrollRouter final : public QObject {
public:
    static void ensure() {
        static QPointer<DragScrollRouter> router;
        if (!router)
            router = new DragScrollRouter(QCoreApplication::instance());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_withdrawing || !watched->isWidgetType())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            onPress(*static_cast<QWidget*>(watched), *static_cast<QMouseEvent*>(event));
            return false;
        case QEvent::MouseMove:
            return onMove(*static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonRelease:
            return onRelease(*static_cast<QMouseEvent*>(event));
        default:
            return false;
        }
    }

private:
    explicit DragScrollRouter(QObject* parent)
        : QObject(parent) {
        QCoreApplication::instance()->installEventFilter(this);
    }

    void onPress(QWidget& target, const QMouseEvent& press) {
        // A press its receiver ignored travels on to the parents: it is the same press.
        if (m_pressed && press.timestamp() == m_pressTime && press.globalPosition() == m_pressAt)
            return;
        reset();
        if (press.button() != Qt::LeftButton)
            return;
        // The scrollables under the press, innermost first, up to a widget that keeps its own drag.
        for (QWidget* widget = &target; widget; widget = widget->parentWidget()) {
            if (keepsItsDrag(*widget))
                return;
            if (auto* scroll = widget->findChild<MouseDragScroll*>(QString(), Qt::FindDirectChildrenOnly))
                m_areas.append(scroll);
        }
        if (m_areas.isEmpty())
            return;
        m_pressed = &target;
        m_pressAt = press.globalPosition();
        m_lastAt = m_pressAt;
        m_pressTime = press.timestamp();
    }

    bool onMove(const QMouseEvent& move) {
        if (!m_pressed || !(move.buttons() & Qt::LeftButton))
            return false;
        const QPointF moved = move.globalPosition() - m_pressAt;
        const QPointF step = move.globalPosition() - m_lastAt;
        if (!m_active) {
            const qreal dx = std::abs(moved.x());
            const qreal dy = std::abs(moved.y());
            if (std::max(dx, dy) < QApplication::startDragDistance())
                return false;
            const Qt::Orientation along = dy > dx ? Qt::Vertical : Qt::Horizontal;
            for (const QPointer<MouseDragScroll>& area : std::as_const(m_areas)) {
                if (area && area->canFollow(along)) {
                    m_active = area;
                    break;
                }
            }
            if (!m_active) {
                // Along an axis nothing scrolls in: the press stays the widget's.
                reset();
                return false;
            }
            m_orientation = along;
            m_active->begin(along);
            withdrawPress(move.globalPosition());
        }
        if (!m_active) {
            reset();
            return false;
        }
        m_lastAt = move.globalPosition();
        m_active->follow(m_orientation == Qt::Vertical ? step.y() : step.x());
        return true;
    }

    bool onRelease(const QMouseEvent& release) {
        if (release.button() != Qt::LeftButton)
            return false;
        const bool dragged = m_active != nullptr;
        if (m_active)
            m_active->end();
        reset();
        return dragged;
    }

    void withdrawPress(const QPointF& global) {
        if (!m_pressed)
            return;
        // Far outside every widget: buttons and rows take it as a press that ended elsewhere.
        const QPointF away(-QWIDGETSIZE_MAX, -QWIDGETSIZE_MAX);
        QMouseEvent release(QEvent::MouseButtonRelease, away, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        m_withdrawing = true;
        QCoreApplication::sendEvent(m_pressed, &release);
        m_withdrawing = false;
    }

    void reset() {
        m_areas.clear();
        m_active = nullptr;
        m_pressed = nullptr;
    }

    QList<QPointer<MouseDragScroll>> m_areas;
    QPointer<MouseDragScroll> m_active;
    QPointer<QWidget> m_pressed;
    QPointF m_pressAt;
    QPointF m_lastAt;
    quint64 m_pressTime = 0;
    Qt::Orientation m_orientation = Qt::Vertical;
    bool m_withdrawing = false;
};

} // namespace

MouseDragScroll* MouseDragScroll::install(QAbstractScrollArea& area) {
    if (MouseDragScroll* installed = of(area))
        return installed;
    DragScrollRouter::ensure();
    return new MouseDragScroll(area);
}

MouseDragScroll* MouseDragScroll::of(const QAbstractScrollArea& area) {
    return area.viewport()->findChild<MouseDragScroll*>(QString(), Qt::FindDirectChildrenOnly);
}

MouseDragScroll::MouseDragScroll(QAbstractScrollArea& area)
    : QObject(area.viewport())
    , m_area(&area) {}

bool MouseDragScroll::canFollow(Qt::Orientation orientation) const {
    if (!m_area || (m_busy && m_busy()))
        return false;
    // A list that scrolls by whole rows cannot follow the pointer pixel by pixel.
    if (const auto* list = qobject_cast<const QAbstractItemView*>(m_area.data())) {
        const QAbstractItemView::ScrollMode mode =
            orientation == Qt::Vertical ? list->verticalScrollMode() : list->horizontalScrollMode();
        if (mode != QAbstractItemView::ScrollPerPixel)
            return false;
    }
    const QScrollBar* bar = barOf(*m_area, orientation);
    return bar->maximum() > bar->minimum();
}

void MouseDragScroll::begin(Qt::Orientation orientation) {
    m_orientation = orientation;
    m_position = barOf(*m_area, orientation)->value();
    m_dragging = true;
}

void MouseDragScroll::follow(qreal moved) {
    if (!m_area)
        return;
    QScrollBar* bar = barOf(*m_area, m_orientation);
    // The pointer moving up moves the content towards its end.
    qreal scroll = -moved;
    if (m_orientation == Qt::Vertical) {
        if (ScrollHandoff* handoff = ScrollHandoff::around(*m_area))
            scroll -= handoff->take(scroll, bar->value() <= bar->minimum());
    }
    // Kept in fractions so a slow drag adds up; held within the bar's range, so the way back starts at once.
    m_position = std::clamp<qreal>(m_position + scroll, bar->minimum(), bar->maximum());
    // As the user's own move of the bar: lists that follow their newest rows stop following.
    bar->setSliderPosition(int(std::lround(m_position)));
    bar->triggerAction(QAbstractSlider::SliderMove);
}

ScrollHandoff::ScrollHandoff(QWidget& holder, Take take)
    : QObject(&holder)
    , m_holder(holder)
    , m_take(std::move(take)) {
    qApp->installEventFilter(this);
}

bool ScrollHandoff::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    auto* area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget());
    if (!area || area->viewport() != widget || !m_holder.isAncestorOf(area))
        return false;
    const auto* wheel = static_cast<QWheelEvent*>(event);
    const QPoint delta = wheel->pixelDelta().isNull() ? wheel->angleDelta() / 2 : wheel->pixelDelta();
    if (delta.y() == 0 || (wheel->modifiers() & Qt::ShiftModifier))
        return false;
    QScrollBar* bar = area->verticalScrollBar();
    // The wheel turned towards the user moves the content towards its end.
    const qreal dy = -delta.y();
    const qreal taken = take(dy, bar->value() <= bar->minimum());
    if (std::abs(taken) >= std::abs(dy))
        return true;
    if (taken == 0)
        return false;
    bar->setValue(bar->value() + int(std::lround(dy - taken)));
    return true;
}

ScrollHandoff* ScrollHandoff::around(const QWidget& widget) {
    for (const QWidget* w = widget.parentWidget(); w; w = w->parentWidget())
        if (auto* handoff = w->findChild<ScrollHandoff*>(QString(), Qt::FindDirectChildrenOnly))
            return handoff;
    return nullptr;
}

} // namespace velyn

#include "moc_drag_scroll.cpp"
