#pragma once

#include <QAccessible>
#include <QString>
#include <QStringList>

#include <optional>

namespace velyn {

// What a painted element that is not a button tells assistive technology: what it is, what it says and,
// where it has one, its value. The element states it once; the accessibility factory turns it into the
// interface a screen reader asks.
struct AccessibleFacts {
    QAccessible::Role role = QAccessible::StaticText;
    // The visible label (or, for an element without one, what it is for), in the current language.
    QString name;
    // The rest of the text it paints, read after the name.
    QString description;
    // A value shown beside the name (a latency, a figure, a share of progress as text).
    QString valueText;
    // A value on a range, for progress rings and meters.
    std::optional<double> value;
    double minimum = 0;
    double maximum = 1;
    bool busy = false;
    bool checkable = false;
    bool checked = false;
    bool selected = false;
};

// Implemented by painted widgets that show information or act without being a QAbstractButton. A widget
// whose facts change tells assistive technology through `announceAccessibleChange`.
class AccessibleElement {
public:
    virtual ~AccessibleElement() = default;
    virtual AccessibleFacts accessibleFacts() const = 0;
    // The element's press action (a painted control that acts on a tap); none when it only shows.
    virtual bool hasAccessiblePress() const { return false; }
    virtual void accessiblePress() {}
};

} // namespace velyn
