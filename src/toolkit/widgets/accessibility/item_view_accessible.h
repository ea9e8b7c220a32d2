#pragma once

#include <QAccessibleWidget>
#include <QHash>

class QAbstractItemView;

namespace velyn {

// A list of painted rows or tiles (a list view or a view of the program's own, such as the grid of node
// tiles): a list whose items are its model's rows, each read by its accessible text (else its display
// text), selected while it is the chosen row (`kChosenRole`) or, in a list that does not say, the view's
// current row, focused while it is the current row of the focused view, pressed as a tap on it, with the
// actions of the controls its delegate paints into the row (`AccessibleRowActions`) beside.
class ItemViewAccessible : public QAccessibleWidget {
public:
    explicit ItemViewAccessible(QAbstractItemView* view);
    ~ItemViewAccessible() override;

    QAbstractItemView* view() const;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    // The current row while the view has the focus: where a screen reader's focus is.
    QAccessibleInterface* focusChild() const override;

private:
    mutable QHash<int, QAccessible::Id> m_rows;
};

} // namespace velyn
