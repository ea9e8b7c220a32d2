/*
 * Presents a scroll area's visible pieces as its accessible children. parts() builds the list
 * afresh for each query, in a fixed order: viewport, horizontal bar, vertical bar, corner widget.
 * Counting, fetching and looking up a child all go through it, so they agree as long as no piece
 * appears or goes between calls.
 */
#include "widgets/accessibility/scroll_area_accessible.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QScrollBar>

namespace velyn {

ScrollAreaAccessible::ScrollAreaAccessible(QAbstractScrollArea* area)
    : QAccessibleWidget(area, QAccessible::Client) {}

// Null gives false, as the first cast fails before inherits() is reached. Subclasses of the
// excluded classes are excluded too.
bool ScrollAreaAccessible::reads(const QWidget* widget) {
    return qobject_cast<const QAbstractScrollArea*>(widget) &&
           !qobject_cast<const QAbstractItemView*>(widget) && !widget->inherits("QTextEdit") &&
           !widget->inherits("QPlainTextEdit") && !widget->inherits("QMdiArea");
}

QAbstractScrollArea* ScrollAreaAccessible::area() const {
    return static_cast<QAbstractScrollArea*>(widget());
}

QWidgetList ScrollAreaAccessible::parts() const {
    QWidgetList parts;
    // Once the widget is gone there are no children, and area() must not be used.
    if (!isValid())
        return parts;
    if (QWidget* viewport = area()->viewport())
        parts.append(viewport);
    // A scroll bar lies in a container of Qt's, which is what is read.
    for (const QScrollBar* bar : {area()->horizontalScrollBar(), area()->verticalScrollBar()}) {
        if (bar && bar->isVisible() && bar->parentWidget())
            parts.append(bar->parentWidget());
    }
    if (QWidget* corner = area()->cornerWidget(); corner && corner->isVisible())
        parts.append(corner);
    return parts;
}

int ScrollAreaAccessible::childCount() const {
    return static_cast<int>(parts().size());
}

QAccessibleInterface* ScrollAreaAccessible::child(int index) const {
    const QWidgetList now = parts();
    // An index counted while a bar was showing may now be past the end; it gets null.
    if (index < 0 || index >= now.size())
        return nullptr;
    return QAccessible::queryAccessibleInterface(now.at(index));
}

int ScrollAreaAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child || !child->object() || !child->object()->isWidgetType())
        return -1;
    // A widget that is not among the current parts, such as the container of a bar now hidden,
    // gives -1.
    return static_cast<int>(parts().indexOf(static_cast<QWidget*>(child->object())));
}

} // namespace velyn
