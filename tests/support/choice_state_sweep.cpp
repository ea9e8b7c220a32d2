#include "choice_state_sweep.h"

#include "widgets/accessibility/accessibility.h"
#include "widgets/busy_button.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QImage>
#include <QMap>
#include <QPixmap>
#include <QSet>
#include <QWidget>

namespace velyn::testing {

namespace {

QString describeControl(QAccessibleInterface* face) {
    QString where = face->object() ? QString::fromLatin1(face->object()->metaObject()->className())
                                   : QStringLiteral("(item)");
    if (face->object() && !face->object()->objectName().isEmpty())
        where += QLatin1Char('#') + face->object()->objectName();
    return QStringLiteral("%1 [role %2, name \"%3\"]").arg(where).arg(int(face->role())).arg(face->text(QAccessible::Name));
}

// Whether a radio choice is read as one of its set: its parent is a group or list that has a name (the
// section's heading, the card's title), so a reader tells what the choice is a choice of.
bool inNamedGroup(QAccessibleInterface* face) {
    QAccessibleInterface* parent = face->parent();
    if (!parent)
        return false;
    const QAccessible::Role role = parent->role();
    const bool groups = role == QAccessible::Grouping || role == QAccessible::List || role == QAccessible::PageTabList;
    return groups && !parent->text(QAccessible::Name).trimmed().isEmpty();
}

void checkRoles(QAccessibleInterface* face, int depth, QStringList& problems) {
    if (!face || !face->isValid() || depth > 64)
        return;
    const QAccessible::State state = face->state();
    if (state.invisible)
        return;
    switch (face->role()) {
    case QAccessible::RadioButton:
        if (!state.checkable)
            problems.append(QStringLiteral("no checkable state: ") + describeControl(face));
        if (!inNamedGroup(face))
            problems.append(QStringLiteral("a choice outside a named group: ") + describeControl(face));
        break;
    case QAccessible::CheckBox:
        if (!state.checkable)
            problems.append(QStringLiteral("no checkable state: ") + describeControl(face));
        break;
    case QAccessible::PageTab: {
        if (!state.checkable && !state.selectable)
            problems.append(QStringLiteral("no selectable state: ") + describeControl(face));
        QAccessibleInterface* parent = face->parent();
        if (!parent || parent->role() != QAccessible::PageTabList)
            problems.append(QStringLiteral("a tab outside a tab list: ") + describeControl(face));
        break;
    }
    case QAccessible::ListItem:
    case QAccessible::TreeItem:
        if (!state.selectable)
            problems.append(QStringLiteral("no selectable state: ") + describeControl(face));
        break;
    default:
        break;
    }
    for (int index = 0; index < face->childCount(); ++index)
        checkRoles(face->child(index), depth + 1, problems);
}

// A control the user acts on alone: shown, enabled, reached by Tab, not a page or group around others.
bool isLoneControl(const QWidget* widget) {
    return widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)
           && !widget->size().isEmpty() && !velyn::holdsControls(widget);
}

// The colours along a control's edges, inside its corners: where a fill, border or tint that marks a choice
// shows, away from its label and icon.
QList<QRgb> edgeColours(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    const int w = image.width();
    const int h = image.height();
    const QPoint points[] = {{w / 2, 1}, {w / 2, 3}, {w / 2, h - 2}, {2, h / 2}, {5, h / 2}, {w - 3, h / 2}};
    QList<QRgb> colours;
    for (const QPoint& point : points)
        colours.append(image.rect().contains(point) ? image.pixel(point) : 0);
    return colours;
}

// What a reader tells of a control's choice: checked or selected, each as on or off.
int choiceState(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    if (!face)
        return 0;
    const QAccessible::State state = face->state();
    return (state.checkable ? 1 : 0) | (state.checked ? 2 : 0) | (state.selectable ? 4 : 0) | (state.selected ? 8 : 0);
}

// Buttons of one kind and size side by side, three or more, of which exactly one is drawn apart at its edges
// or fill while the rest look the same: the look of one chosen among equals. Variants of a kind (a filled
// and an outlined button, cards of different sizes) differ otherwise: each their own way, or in size; two
// alike cannot tell a variant from a choice, and a set of two is read by its roles above. The toolkit's
// action button (`BusyButton`) is never a choice: its kinds (filled, outlined, text) are styles.
void checkPaintedMarks(QWidget& root, QStringList& problems) {
    QList<QWidget*> parents = root.findChildren<QWidget*>();
    parents.prepend(&root);
    for (QWidget* parent : std::as_const(parents)) {
        if (!parent->isVisible())
            continue;
        QMap<QString, QList<QWidget*>> kinds;
        for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (isLoneControl(child) && qobject_cast<QAbstractButton*>(child) && !qobject_cast<BusyButton*>(child))
                kinds[QStringLiteral("%1 %2x%3")
                          .arg(QString::fromLatin1(child->metaObject()->className()))
                          .arg(child->width())
                          .arg(child->height())]
                    .append(child);
        }
        for (auto it = kinds.cbegin(); it != kinds.cend(); ++it) {
            const QList<QWidget*>& alike = it.value();
            if (alike.size() < 3)
                continue;
            QMap<QList<QRgb>, int> looks;
            QSet<int> states;
            for (QWidget* control : alike) {
                ++looks[edgeColours(control)];
                states.insert(choiceState(control));
            }
            const bool oneApart = looks.size() == 2 && (looks.first() == 1 || looks.last() == 1);
            if (oneApart && states.size() == 1) {
                problems.append(QStringLiteral("drawn apart without a state: %1 (%2 alike in %3)")
                                    .arg(it.key().section(QLatin1Char(' '), 0, 0))
                                    .arg(alike.size())
                                    .arg(QString::fromLatin1(parent->metaObject()->className())));
            }
        }
    }
}

} // namespace

QStringList choiceStateProblems(QWidget& root) {
    QStringList problems;
    checkRoles(QAccessible::queryAccessibleInterface(&root), 0, problems);
    checkPaintedMarks(root, problems);
    return problems;
}

} // namespace velyn::testing
