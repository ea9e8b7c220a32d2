/*
 * Walks the accessibility tree of a window and collects, as text, what a screen reader user would
 * miss or stumble over. The walk counts objects, checks each one against its role, name, label and
 * covering page, and gathers both the texts it exposes and the buttons by name. Only when the
 * window and its open menus have been walked can shared button names be judged and painted texts
 * be looked up among the exposed ones. The covering page must be known before the walk starts,
 * because the check for it runs on each object visited.
 */
#include "accessibility_sweep.h"

#include "choice_state_sweep.h"

#include "widgets/accessibility/accessibility.h"
#include "widgets/accessibility/painted_text.h"
#include "widgets/overlay_host.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QScrollArea>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRegularExpression>
#include <QHash>
#include <QSet>
#include <QWidget>

#include <algorithm>

namespace velyn::testing {

namespace {

// Brings painted and exposed text to one form before they are compared: runs of white space, line
// breaks included, become one space. A painted "Long na…" becomes "Long na", which is then found
// inside the exposed "Long name".
QString normalized(QString text) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    text.remove(QChar(0x2026)); // an elided text is the start of the whole
    text.remove(QChar(0x200B));
    return text.replace(space, QStringLiteral(" ")).trimmed();
}

// A text of marks alone (a bolt drawn from a font, a password field's dots) is a picture, not something to
// read: what it stands for is the control's name or state.
bool carriesWords(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

bool isInteractiveRole(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Link:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ListItem:
    case QAccessible::TreeItem:
        return true;
    default:
        return false;
    }
}

// Catches a control whose role is not in the list above but which can still be pressed or toggled.
bool acts(QAccessibleInterface* face) {
    QAccessibleActionInterface* action = face->actionInterface();
    if (!action)
        return false;
    const QStringList names = action->actionNames();
    return names.contains(QAccessibleActionInterface::pressAction())
           || names.contains(QAccessibleActionInterface::toggleAction());
}

// An item of a list or menu may have no object of its own, so it is told apart by role and name
// only.
QString describe(QAccessibleInterface* face) {
    QString where;
    if (QObject* object = face->object()) {
        where = QString::fromLatin1(object->metaObject()->className());
        if (!object->objectName().isEmpty())
            where += QLatin1Char('#') + object->objectName();
    } else {
        where = QStringLiteral("(item)");
    }
    return QStringLiteral("%1 [role %2, name \"%3\"]").arg(where).arg(int(face->role())).arg(face->text(QAccessible::Name));
}

bool isButtonRole(QAccessible::Role role) {
    return role == QAccessible::Button || role == QAccessible::ButtonMenu || role == QAccessible::ButtonDropDown;
}

bool isFieldRole(QAccessible::Role role) {
    return role == QAccessible::EditableText || role == QAccessible::ComboBox || role == QAccessible::SpinBox;
}

// The label a field shows above or before it: the nearest widget before it in its layout, when that is a
// label with text.
const QLabel* visibleLabelOf(const QWidget* field) {
    const QWidget* parent = field->parentWidget();
    if (!parent)
        return nullptr;
    // The search is recursive, so a field in a nested layout of the same parent is found too.
    const QList<QLayout*> layouts = parent->findChildren<QLayout*>();
    QList<QLayout*> all = layouts;
    if (parent->layout() && !all.contains(parent->layout()))
        all.prepend(parent->layout());
    for (QLayout* layout : std::as_const(all)) {
        const int at = layout->indexOf(const_cast<QWidget*>(field));
        if (at < 0)
            continue;
        for (int index = at - 1; index >= 0; --index) {
            // Null for a spacer and for a nested layout; both are passed over. The first real
            // widget decides, so a label further back does not count when another control stands
            // between.
            QWidget* before = layout->itemAt(index)->widget();
            if (!before)
                continue; // a spacing
            const auto* label = qobject_cast<const QLabel*>(before);
            return label && label->isVisible() && !label->text().trimmed().isEmpty() ? label : nullptr;
        }
        // The field was found but has no widget before it; a widget lies in one layout, so looking
        // further is useless.
        return nullptr;
    }
    return nullptr;
}

// Compares the label object itself, so a relation to another label with the same text does not
// count.
bool labelledBy(QAccessibleInterface* face, const QLabel* label) {
    const auto relations = face->relations(QAccessible::Label);
    return std::any_of(relations.cbegin(), relations.cend(),
                       [label](const auto& relation) { return relation.first && relation.first->object() == label; });
}

class Walker {
public:
    AccessibilitySweep sweep;
    QStringList exposed;
    // The buttons by name, each with the descriptions that tell it apart.
    QHash<QString, QStringList> buttons;
    // A page that covers the view, and the host it lies in: nothing else under the host's view shows.
    const QWidget* cover = nullptr;
    const QWidget* coverHost = nullptr;
    const QWidget* root = nullptr;

    // The page, what it contains and what contains it may show. Items without a widget are passed
    // over; the widget that holds them is judged instead.
    void checkCovered(QAccessibleInterface* face, const QWidget* widget) {
        if (!cover || !widget || widget == cover || cover->isAncestorOf(widget) || widget->isAncestorOf(cover))
            return;
        // Over the page: the dialogs and sheets, the notices and the message bar.
        if (coverHost->isAncestorOf(widget)) {
            // A widget of the host that belongs to no layer passes, as does one in a modal layer;
            // one in another kind of layer, such as another page, is reported.
            const OverlayLayer* layer = OverlayLayer::of(widget);
            if (!layer || layer->kind() == OverlayLayer::Kind::modal)
                return;
        }
        sweep.problems.append(QStringLiteral("shows under a covering page: ") + describe(face));
    }

    void checkLayerName(QAccessibleInterface* face, const QWidget* widget) {
        if (!qobject_cast<const OverlayLayer*>(widget))
            return;
        const QString title = velyn::titleWithin(widget);
        const QString name = face->text(QAccessible::Name);
        if (title.isEmpty())
            sweep.problems.append(QStringLiteral("no title marked: ") + describe(face));
        else if (name != title)
            sweep.problems.append(QStringLiteral("not named by its title \"%1\": ").arg(title) + describe(face));
    }

    void checkFieldLabel(QAccessibleInterface* face, const QWidget* widget) {
        if (!widget || !isFieldRole(face->role()))
            return;
        if (const QLabel* label = visibleLabelOf(widget); label && !labelledBy(face, label))
            sweep.problems.append(QStringLiteral("not labelled by \"%1\": ").arg(normalized(label->text()))
                                  + describe(face));
    }

    // Two buttons named "Remove" described as "A" and "B" pass. Described as "A" and "A" they
    // shrink to one entry, 1 < 2, and are reported; so are "A" and an empty description, since the
    // empty one tells nothing.
    void reportSharedButtonNames() {
        for (auto it = buttons.cbegin(); it != buttons.cend(); ++it) {
            QStringList descriptions = it.value();
            if (descriptions.size() < 2)
                continue;
            descriptions.removeDuplicates();
            if (descriptions.size() < it.value().size() || descriptions.contains(QString()))
                sweep.problems.append(QStringLiteral("buttons share the name \"%1\" with nothing to tell them apart (%2)")
                                          .arg(it.key())
                                          .arg(it.value().size()));
        }
    }

    // Depth-first, parents before children; the depth limit ends the recursion should the tree
    // lead back into itself.
    void walk(QAccessibleInterface* face, int depth) {
        if (!face || !face->isValid() || depth > 64)
            return;
        const QAccessible::State state = face->state();
        // Leaves out the whole subtree, so text that a hidden object carries does not count as
        // exposed.
        if (state.invisible)
            return;
        ++sweep.objects;
        for (QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value}) {
            const QString text = normalized(face->text(kind));
            if (!text.isEmpty())
                exposed.append(text);
        }
        // The contents of an editor or text view may be missing from its name and value, yet they
        // are painted.
        if (QAccessibleTextInterface* text = face->textInterface())
            exposed.append(normalized(text->text(0, text->characterCount())));

        // Null for an item that is not a widget of its own; the widget checks then skip it, and
        // `focusable` comes from its state instead.
        auto* widget = qobject_cast<QWidget*>(face->object());
        checkCovered(face, widget);
        checkLayerName(face, widget);
        checkFieldLabel(face, widget);
        if (isButtonRole(face->role()) && !normalized(face->text(QAccessible::Name)).isEmpty())
            buttons[normalized(face->text(QAccessible::Name))].append(normalized(face->text(QAccessible::Description)));
        // A scroll area, page or shell takes the focus to scroll or route keys; its controls are what is read.
        const bool container = widget && (qobject_cast<const QScrollArea*>(widget) || velyn::holdsControls(widget));
        const bool focusable = widget ? (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && !container
                                      : state.focusable;
        // A group around controls that Tab stops on, as large as the window: a stop with nothing to read.
        if (widget && container && !qobject_cast<const QScrollArea*>(widget) && (widget->focusPolicy() & Qt::TabFocus)
            && widget->isEnabled() && root && widget->width() >= root->width() && widget->height() >= root->height())
            sweep.problems.append(QStringLiteral("a tab stop covers the window: ") + describe(face));
        const bool interactive = isInteractiveRole(face->role()) || acts(face);
        if (focusable || interactive) {
            ++sweep.interactive;
            // `Client` is what Qt reports for a plain widget that was given no role. A missing
            // role is reported first, so one object yields at most one of these two problems.
            if (face->role() == QAccessible::NoRole || face->role() == QAccessible::Client)
                sweep.problems.append(QStringLiteral("no role: ") + describe(face));
            else if (normalized(face->text(QAccessible::Name)).isEmpty())
                sweep.problems.append(QStringLiteral("no name: ") + describe(face));
        }
        for (int index = 0; index < face->childCount(); ++index)
            walk(face->child(index), depth + 1);
    }
};

} // namespace

AccessibilitySweep sweepAccessibility(QWidget& root) {
    Walker walker;
    walker.root = &root;
    if (const OverlayHost* host = root.findChild<OverlayHost*>()) {
        const QList<OverlayLayer*> layers = host->layers();
        // Starts from the end of the list and stops at the first page that is not closing, whether
        // or not it covers what lies below.
        for (auto it = layers.crbegin(); it != layers.crend(); ++it) {
            if ((*it)->kind() == OverlayLayer::Kind::page && !(*it)->isClosing()) {
                if ((*it)->coversBelow()) {
                    walker.cover = *it;
                    walker.coverHost = host;
                }
                break;
            }
        }
    }
    walker.walk(QAccessible::queryAccessibleInterface(&root), 0);
    // Popups (menus) are windows of their own: an open one is read with the window it opened from.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMenu*>(window) && window->isVisible())
            walker.walk(QAccessible::queryAccessibleInterface(window), 0);
    }
    // Comes after every walk, so a button in an open menu is compared with those of the window.
    walker.reportSharedButtonNames();

    // Joined by line breaks, which normalized text cannot contain, so a painted text never matches
    // across two entries.
    const QString everything = walker.exposed.join(QLatin1Char('\n'));
    QSet<QString> reported;
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    widgets.prepend(&root);
    for (QWidget* widget : std::as_const(widgets)) {
        if (!widget->isVisible() || widget->size().isEmpty())
            continue;
        for (const QString& painted : velyn::paintedTexts(widget)) {
            const QString text = normalized(painted);
            // Case aside: a label painted in capitals reads as the word it is.
            if (!carriesWords(text) || everything.contains(text, Qt::CaseInsensitive))
                continue;
            // The class is part of the key: the same text painted by ten widgets of one class is
            // reported once, by two classes twice.
            const QString problem = QStringLiteral("text not exposed: \"%1\" painted by %2")
                                        .arg(text, QString::fromLatin1(widget->metaObject()->className()));
            if (!reported.contains(problem)) {
                reported.insert(problem);
                walker.sweep.problems.append(problem);
            }
        }
    }
    walker.sweep.problems += choiceStateProblems(root);
    return walker.sweep;
}

} // namespace velyn::testing
