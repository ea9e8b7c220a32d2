#include "accessibility_sweep.h"

#include "choice_state_sweep.h"

#include "widgets/accessibility/accessibility.h"
#include "widgets/accessibility/painted_text.h"

#include <QAccessible>
#include <QScrollArea>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRegularExpression>
#include <QSet>
#include <QWidget>

#include <algorithm>

namespace velyn::testing {

namespace {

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

bool acts(QAccessibleInterface* face) {
    QAccessibleActionInterface* action = face->actionInterface();
    if (!action)
        return false;
    const QStringList names = action->actionNames();
    return names.contains(QAccessibleActionInterface::pressAction())
           || names.contains(QAccessibleActionInterface::toggleAction());
}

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

class Walker {
public:
    AccessibilitySweep sweep;
    QStringList exposed;

    void walk(QAccessibleInterface* face, int depth) {
        if (!face || !face->isValid() || depth > 64)
            return;
        const QAccessible::State state = face->state();
        if (state.invisible)
            return;
        ++sweep.objects;
        for (QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value}) {
            const QString text = normalized(face->text(kind));
            if (!text.isEmpty())
                exposed.append(text);
        }
        if (QAccessibleTextInterface* text = face->textInterface())
            exposed.append(normalized(text->text(0, text->characterCount())));

        auto* widget = qobject_cast<QWidget*>(face->object());
        // A scroll area, page or shell takes the focus to scroll or route keys; its controls are what is read.
        const bool container = widget && (qobject_cast<const QScrollArea*>(widget) || velyn::holdsControls(widget));
        const bool focusable = widget ? (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && !container
                                      : state.focusable;
        const bool interactive = isInteractiveRole(face->role()) || acts(face);
        if (focusable || interactive) {
            ++sweep.interactive;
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
    walker.walk(QAccessible::queryAccessibleInterface(&root), 0);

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
