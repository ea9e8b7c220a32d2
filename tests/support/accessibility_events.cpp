/*
 * Records accessibility events through a watcher installed for the log's lifetime, and answers
 * whether a given kind of event named a given object and child.
 */
#include "accessibility_events.h"

#include "widgets/accessibility/accessibility.h"

#include <algorithm>

namespace velyn::testing {

AccessibilityEventLog::AccessibilityEventLog() {
    velyn::watchAnnouncements([this](QAccessibleEvent& event) {
        Event kept{event.type(), event.object(), event.child(), {}};
        // Only an event of this type is a `QAccessibleStateChangeEvent`, so the cast is valid only
        // here; other kinds keep an empty state.
        if (event.type() == QAccessible::StateChanged)
            kept.changed = static_cast<QAccessibleStateChangeEvent&>(event).changedStates();
        m_events.append(kept);
    });
}

AccessibilityEventLog::~AccessibilityEventLog() {
    // The watcher holds `this`, so it must be replaced before the list is gone.
    velyn::watchAnnouncements({});
}

bool AccessibilityEventLog::told(QAccessible::Event type, const QObject* object, int child) const {
    return std::any_of(m_events.cbegin(), m_events.cend(), [&](const Event& event) {
        return event.type == type && event.object == object && event.child == child;
    });
}

bool AccessibilityEventLog::toldChoiceChange(const QObject* object, int child) const {
    return std::any_of(m_events.cbegin(), m_events.cend(), [&](const Event& event) {
        return event.type == QAccessible::StateChanged && event.object == object && event.child == child
               && (event.changed.checked || event.changed.selected);
    });
}

} // namespace velyn::testing
