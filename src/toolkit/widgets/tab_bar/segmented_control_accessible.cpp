/*
 * Presents a segmented control to assistive technology as a group whose children are radio
 * buttons, one per option. The group creates a child the first time its index is asked for,
 * registers it with Qt and remembers the id, so later calls return the same object. A child stores
 * just the group pointer and its index, and looks up label, rectangle, selection and disabled
 * state in the control on each call. A press goes the other way, from the child through the group
 * to the control.
 */
#include "widgets/tab_bar/segmented_control_accessible.h"

#include "widgets/accessibility/accessibility.h"
#include "widgets/tab_bar/segmented_control.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

namespace velyn {

namespace {

class SegmentedControlAccessible;

// One option. It has no object of its own; it reads the control through its parent each time, so it never
// outlives what it describes.
class SegmentAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    SegmentAccessible(SegmentedControlAccessible* parent, int index)
        : m_parent(parent)
        , m_index(index) {}

    bool isValid() const override;
    // With no QObject behind it, a segment can't be looked up through a widget, so the group
    // registers it by hand and keeps its id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::RadioButton; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: the action interface is the second base class, so its address differs
        // from `this`, and a void pointer loses the type needed to adjust it.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    SegmentedControl* control() const;

    SegmentedControlAccessible* m_parent;
    int m_index;
};

class SegmentedControlAccessible final : public QAccessibleWidget {
public:
    explicit SegmentedControlAccessible(SegmentedControl* control)
        : QAccessibleWidget(control, QAccessible::Grouping) {}

    ~SegmentedControlAccessible() override {
        // Segments keep a raw pointer to this group, so they are removed from Qt's registry and
        // destroyed before it goes.
        for (QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
    }

    SegmentedControl* control() const { return static_cast<SegmentedControl*>(widget()); }

    // The options are one set of choices, named as the owner names the control: by its accessible name or
    // by the heading it is labelled by (`setAccessibleLabel`), so a reader tells what they are choices of.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return readableName(widget());
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return static_cast<int>(control()->options().size()); }

    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Entries are by index, not option id: after the options change, the same segment
        // describes whatever option now stands at its position. Entries past a shortened list stay
        // here, but the range check above hides them.
        auto it = m_children.constFind(index);
        if (it == m_children.cend()) {
            auto* segment = new SegmentAccessible(const_cast<SegmentedControlAccessible*>(this), index);
            it = m_children.insert(index, QAccessible::registerAccessibleInterface(segment));
        }
        return QAccessible::accessibleInterface(*it);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        for (auto it = m_children.cbegin(); it != m_children.cend(); ++it) {
            // Finds only segments that `child` has already created; the search itself creates
            // none.
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key();
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        // Qt passes screen coordinates, while the segment rectangles are in the control's own. A
        // point in none of them gives null.
        const QPoint local = control()->mapFromGlobal(QPoint(x, y));
        for (int index = 0; index < childCount(); ++index) {
            if (control()->segmentRectForId(control()->options().at(index).id).contains(local))
                return child(index);
        }
        return nullptr;
    }

private:
    mutable QHash<int, QAccessible::Id> m_children;
};

SegmentedControl* SegmentAccessible::control() const {
    return m_parent->control();
}

bool SegmentAccessible::isValid() const {
    // The group is tested first, since `control()` has no widget to read once the control is gone.
    return m_parent->isValid() && m_index < static_cast<int>(control()->options().size());
}

QWindow* SegmentAccessible::window() const {
    return m_parent->window();
}

QAccessibleInterface* SegmentAccessible::parent() const {
    return m_parent;
}

QString SegmentAccessible::text(QAccessible::Text t) const {
    if (t != QAccessible::Name || !isValid())
        return {};
    return control()->options().at(m_index).content.label;
}

QRect SegmentAccessible::rect() const {
    if (!isValid())
        return {};
    const QRectF local = control()->segmentRectForId(control()->options().at(m_index).id);
    // Position and size are rounded separately to whole pixels: a local left of 10.4 and a width
    // of 50.6 become 10 and 51, before the shift to the screen.
    return QRect(control()->mapToGlobal(local.topLeft().toPoint()), local.size().toSize());
}

QAccessible::State SegmentAccessible::state() const {
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    const int id = control()->options().at(m_index).id;
    state.checkable = true;
    state.checked = control()->selectedId() == id;
    state.disabled = control()->disabledIds().contains(id);
    return state;
}

void SegmentAccessible::doAction(const QString& name) {
    // Another action name, or a segment whose option has been removed, does nothing.
    if (name == pressAction() && isValid())
        control()->chooseFromAccessibility(control()->options().at(m_index).id);
}

} // namespace

QAccessibleInterface* segmentedControlAccessible(QWidget* widget) {
    if (auto* control = qobject_cast<SegmentedControl*>(widget))
        return new SegmentedControlAccessible(control);
    return nullptr;
}

} // namespace velyn
