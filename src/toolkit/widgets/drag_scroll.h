#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractScrollArea;

namespace velyn {

// Lets a mouse drag scroll a scrollable, as a finger does (the mouse is among the pointers that drag a
// scrollable): a list, a page of widgets, a sideways strip. A press goes where it always goes; once the
// pointer has moved past the drag distance along an axis in which the area (or, for a press inside nested
// areas, the innermost one that can) scrolls, the press is withdrawn (a release far outside, so that no
// tap or click follows) and the area follows the pointer until the button comes up (after its hand-off,
// if one is around it). A press on text that
// can be selected or edited, or on a slider or scroll bar, keeps its own drag. Owned by the area's viewport.
class MouseDragScroll final : public QObject {
    Q_OBJECT
public:
    static MouseDragScroll* install(QAbstractScrollArea& area);
    // The one installed on the area, or none.
    static MouseDragScroll* of(const QAbstractScrollArea& area);

    // Tells that the area is dragging something of its own (a row being moved): the pointer is then the
    // area's.
    void setBusy(std::function<bool()> busy) { m_busy = std::move(busy); }

    bool isDragging() const { return m_dragging; }

    // Whether a drag along `orientation` can move this area now.
    bool canFollow(Qt::Orientation orientation) const;
    // Follows the pointer along `orientation`; `moved` is the pointer's way since the last step.
    void begin(Qt::Orientation orientation);
    void follow(qreal moved);
    void end() { m_dragging = false; }

private:
    explicit MouseDragScroll(QAbstractScrollArea& area);

    QPointer<QAbstractScrollArea> m_area;
    std::function<bool()> m_busy;
    Qt::Orientation m_orientation = Qt::Vertical;
    qreal m_position = 0;
    bool m_dragging = false;
};

// A widget around scrollables that takes the first part of their vertical drags and wheel turns: a
// draggable sheet rises to its highest extent before its list scrolls, and sinks once the list is back at
// its start. `take` gets the scroll asked for (positive: towards the content's end) and whether the
// content is at its start, and answers the part it took.
class ScrollHandoff final : public QObject {
    Q_OBJECT
public:
    using Take = std::function<qreal(qreal dy, bool atStart)>;

    ScrollHandoff(QWidget& holder, Take take);
    // The nearest one around `widget`, or none.
    static ScrollHandoff* around(const QWidget& widget);

    qreal take(qreal dy, bool atStart) const { return m_take(dy, atStart); }

protected:
    // Hears the wheel over any list inside the holder, whenever that list was made, before the list does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_holder;
    Take m_take;
};

} // namespace velyn
