#pragma once

#include <QAccessible>
#include <QList>
#include <QPointer>

namespace velyn::testing {

// What the program tells assistive technology while it lives (`watchAnnouncements`: the platform's bridge,
// absent offscreen, is not needed): every event is kept, its kind, the object and child it names and, for
// a change of state, which states changed. One at a time.
class AccessibilityEventLog {
public:
    struct Event {
        QAccessible::Event type;
        QPointer<QObject> object;
        int child = -1;
        QAccessible::State changed;
    };

    AccessibilityEventLog();
    ~AccessibilityEventLog();
    AccessibilityEventLog(const AccessibilityEventLog&) = delete;
    AccessibilityEventLog& operator=(const AccessibilityEventLog&) = delete;

    const QList<Event>& events() const { return m_events; }
    void clear() { m_events.clear(); }
    // Whether an event of that kind named the object (and, for an item of a list, that child).
    bool told(QAccessible::Event type, const QObject* object, int child = -1) const;
    // Whether a change of its checked or selected state was told of the object (or that child of it).
    bool toldChoiceChange(const QObject* object, int child = -1) const;

private:
    QList<Event> m_events;
};

} // namespace velyn::testing
