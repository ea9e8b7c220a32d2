#pragma once

#include "models/tracker_info.h"

#include <QScrollArea>

namespace velyn {

// The facts of one connection or request (`TrackerInfoDetailView`): a label on the left and its value on
// the right of each line, the values selectable and copyable as plain text, and the proxy chains as chips.
// A snapshot of the record when it was opened.
class TrackerInfoDetailView final : public QScrollArea {
    Q_OBJECT
public:
    explicit TrackerInfoDetailView(TrackerInfo info, QWidget* parent = nullptr);

    // The label and value of each line shown, in order (the chains line holds the names joined by " ").
    struct Line {
        QString label;
        QString value;
    };
    static QList<Line> linesOf(const TrackerInfo& info);

    const TrackerInfo& info() const { return m_info; }

private:
    TrackerInfo m_info;
};

} // namespace velyn
