#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractScrollArea;
class QScrollBar;

namespace velyn {

// Tells which way the user scrolls a scroll area: towards the end (false) or the start (true). Only the
// user's own scrolling counts (wheel, keys, dragging the bar): the bar reports those as actions, while a
// program moving the list sets the value directly.
class ScrollDirectionWatch final : public QObject {
    Q_OBJECT
public:
    ScrollDirectionWatch(QAbstractScrollArea& area, std::function<void(bool towardsStart)> onScroll);

private:
    void onAction(int action);

    QPointer<QScrollBar> m_bar;
    std::function<void(bool)> m_onScroll;
};

} // namespace velyn
