#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <optional>

class QAbstractScrollArea;

namespace velyn {

// Lets a mouse drag scroll a list vertically, as a finger does (the mouse is among the pointers that drag
// a scrollable). A press goes to the list as usual; once the pointer has moved past the drag distance,
// mostly up or down, and the list can scroll, the press is withdrawn (a release far outside, so that no
// tap or click follows) and the list follows the pointer until the button comes up. Owned by the area's
// viewport.
class MouseDragScroll final : public QObject {
    Q_OBJECT
public:
    static MouseDragScroll* install(QAbstractScrollArea& area);
    // The one installed on the area, or none.
    static MouseDragScroll* of(const QAbstractScrollArea& area);

    // Tells that the list is dragging something of its own (a row being moved): the pointer is then the
    // list's.
    void setBusy(std::function<bool()> busy) { m_busy = std::move(busy); }

    bool isDragging() const { return m_dragging; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit MouseDragScroll(QAbstractScrollArea& area);
    void withdrawPress(const QPointF& global);

    QPointer<QAbstractScrollArea> m_area;
    std::function<bool()> m_busy;
    std::optional<QPoint> m_press;
    int m_startValue = 0;
    bool m_dragging = false;
    bool m_withdrawing = false;
};

} // namespace velyn
