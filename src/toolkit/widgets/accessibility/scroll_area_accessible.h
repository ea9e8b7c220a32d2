#pragma once

#include <QAccessibleWidget>
#include <QWidgetList>

class QAbstractScrollArea;

namespace velyn {

// A scroll area (a page's scrolling column, a text in a scroll area, a view of the program's own): a client
// area whose children are its viewport, the scroll bars it shows now and its corner widget when shown, as
// Qt reads it. The children change as the scroll bars come and go with the content; a screen reader asks
// for a child by an index it counted earlier, so every index is checked against the children of now (Qt's
// own interface for scroll areas takes the index unchecked and reads past its list).
class ScrollAreaAccessible : public QAccessibleWidget {
public:
    explicit ScrollAreaAccessible(QAbstractScrollArea* area);

    // Whether a scroll area is read by this interface: one that no more particular interface of Qt's or
    // the program's reads (lists, tables and trees, text editors and the MDI area keep theirs).
    static bool reads(const QWidget* widget);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

private:
    QAbstractScrollArea* area() const;
    QWidgetList parts() const;
};

} // namespace velyn
