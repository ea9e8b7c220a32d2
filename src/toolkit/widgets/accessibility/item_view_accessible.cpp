/*
 * Presents an item view as a list whose children are its model's rows, although a row has no
 * widget of its own. The view's interface makes a row's interface when it is first asked for,
 * registers it with Qt and keeps the id under the row number until its own destructor deletes it.
 * A row stores just its parent and number, and looks up the index, view and delegate on each call,
 * so it describes whatever the model now holds at that number.
 */
#include "widgets/accessibility/item_view_accessible.h"

#include "widgets/accessibility/choices.h"
#include "widgets/accessibility/row_actions.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QMouseEvent>

namespace velyn {

namespace {

// One row. It reads the view through its parent each time, so it never outlives what it describes.
class ItemRowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ItemRowAccessible(ItemViewAccessible* parent, int row)
        : m_parent(parent)
        , m_row(row) {}

    // The parent is tested first because index() goes through the view. A row can also become
    // invalid while the view lives: row 5 has no index once a bounds-checking model shrinks to 3
    // rows.
    bool isValid() const override { return m_parent->isValid() && index().isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_parent->window(); }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return m_parent; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    // The name, then what else the row paints (a time, a level, a source line, chips) as its description.
    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        if (t == QAccessible::Description)
            return index().data(Qt::AccessibleDescriptionRole).toString();
        if (t != QAccessible::Name)
            return {};
        const QString text = index().data(Qt::AccessibleTextRole).toString();
        return text.isEmpty() ? index().data(Qt::DisplayRole).toString() : text;
    }

    QRect rect() const override {
        if (!isValid())
            return {};
        // visualRect answers in viewport coordinates, so the viewport does the mapping; going
        // through the view would be off by its frame or headers.
        const QRect local = view()->visualRect(index());
        return QRect(view()->viewport()->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const QModelIndex at = index();
        state.selectable = true;
        // Current and chosen may differ: a current row whose model answers false for kChosenRole
        // is not selected, yet is still focused while the view has the focus.
        const bool current = view()->currentIndex() == at;
        // A list of choices says which row is chosen; in any other the current row is the selected one.
        state.selected = chosenRow(at).value_or(current || view()->selectionModel()->isSelected(at));
        state.disabled = !(at.flags() & Qt::ItemIsEnabled);
        state.focusable = !state.disabled;
        state.focused = current && view()->hasFocus();
        // A row partly in view still intersects the viewport, so only one wholly scrolled out is
        // reported as invisible and offscreen.
        state.invisible = !view()->viewport()->rect().intersects(view()->visualRect(at));
        state.offscreen = state.invisible;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override {
        if (!isValid() || !(index().flags() & Qt::ItemIsEnabled))
            return {};
        QStringList names{pressAction()};
        if (const AccessibleRowActions* actions = rowActions())
            names += actions->rowActions(index());
        return names;
    }

    // A tap on the row, as the view takes it: its delegate and the view decide what a tap there does.
    void doAction(const QString& name) override {
        if (!isValid())
            return;
        // The delegate's own actions are matched before the press, so one with the same name as
        // the press would take its place.
        if (AccessibleRowActions* actions = rowActions(); actions && actions->rowActions(index()).contains(name)) {
            actions->doRowAction(index(), name);
            return;
        }
        if (name != pressAction())
            return;
        // Scrolling comes first because the tap point is taken from the row's rectangle
        // afterwards; for a row out of view it would otherwise lie outside the viewport.
        view()->scrollTo(index());
        const QPointF centre = QRectF(view()->visualRect(index())).center();
        const QPointF global = view()->viewport()->mapToGlobal(centre);
        QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        // sendEvent delivers at once and takes no ownership, so both events can live on the stack.
        // The press must precede the release for the view to see a click.
        QCoreApplication::sendEvent(view()->viewport(), &press);
        QCoreApplication::sendEvent(view()->viewport(), &release);
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QAbstractItemView* view() const { return m_parent->view(); }
    // Null when the delegate offers no row actions, which leaves the row with the press alone.
    AccessibleRowActions* rowActions() const { return dynamic_cast<AccessibleRowActions*>(view()->itemDelegate()); }
    QModelIndex index() const {
        QAbstractItemModel* model = view()->model();
        return model ? model->index(m_row, 0, view()->rootIndex()) : QModelIndex();
    }

    ItemViewAccessible* m_parent;
    int m_row;
};

} // namespace

ItemViewAccessible::ItemViewAccessible(QAbstractItemView* view)
    : QAccessibleWidget(view, QAccessible::List) {}

ItemViewAccessible::~ItemViewAccessible() {
    // Rows point back to this object without owning it, so they must not outlive it.
    for (QAccessible::Id id : std::as_const(m_rows))
        QAccessible::deleteAccessibleInterface(id);
}

QAbstractItemView* ItemViewAccessible::view() const {
    return static_cast<QAbstractItemView*>(widget());
}

int ItemViewAccessible::childCount() const {
    QAbstractItemModel* model = view()->model();
    return model ? model->rowCount(view()->rootIndex()) : 0;
}

// Asking twice for a row gives the same interface, which indexOfChild relies on when it compares
// pointers.
QAccessibleInterface* ItemViewAccessible::child(int index) const {
    if (index < 0 || index >= childCount())
        return nullptr;
    auto it = m_rows.constFind(index);
    if (it == m_rows.cend()) {
        auto* row = new ItemRowAccessible(const_cast<ItemViewAccessible*>(this), index);
        it = m_rows.insert(index, QAccessible::registerAccessibleInterface(row));
    }
    return QAccessible::accessibleInterface(*it);
}

// Knows just the rows child() has already made; any other interface gives -1.
int ItemViewAccessible::indexOfChild(const QAccessibleInterface* child) const {
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        if (QAccessible::accessibleInterface(it.value()) == child)
            return it.key();
    }
    return -1;
}

QAccessibleInterface* ItemViewAccessible::focusChild() const {
    const QModelIndex current = view()->currentIndex();
    // The current index must lie directly under the root: in a tree, a nested row 2 would
    // otherwise be taken for the third top-level row.
    if (!view()->hasFocus() || !current.isValid() || current.parent() != view()->rootIndex())
        return QAccessibleWidget::focusChild();
    return child(current.row());
}

QAccessibleInterface* ItemViewAccessible::childAt(int x, int y) const {
    // The point arrives in screen coordinates, while indexAt expects the viewport's.
    const QModelIndex at = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    return at.isValid() ? child(at.row()) : nullptr;
}

} // namespace velyn
