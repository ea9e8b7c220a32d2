/*
 * Describes custom-painted widgets to a screen reader through three interfaces: one for widgets
 * that only show, one for those that act, and one for overlay layers. Each works out its role and
 * name when asked, from marks set on the widget, its given names and, failing those, the text it
 * paints. The first two share withChosenMark() for the selected state. Where an interface adds an
 * action of its own, it handles that name itself and hands the others to QAccessibleWidget.
 */
#include "widgets/accessibility/painted_widget_accessible.h"

#include "widgets/accessibility/accessibility.h"
#include "widgets/accessibility/choices.h"
#include "widgets/accessibility/painted_text.h"
#include "widgets/overlay_host.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace velyn {

PaintedTextAccessible::PaintedTextAccessible(QWidget* widget)
    : QAccessibleWidget(widget, QAccessible::StaticText) {}

namespace {

// The state of a painted widget with the chosen mark it was given, if any.
QAccessible::State withChosenMark(QAccessible::State state, const QWidget* widget) {
    // No mark and a false mark differ: without one the state is left as it was, while false still
    // makes the widget selectable, only not selected.
    if (const std::optional<bool> chosen = chosenMark(widget)) {
        state.selectable = true;
        state.selected = *chosen;
    }
    return state;
}

} // namespace

// The order matters: a marked item stays a list item even when it has children, and the widget is
// painted for its text only when neither earlier test decides.
QAccessible::Role PaintedTextAccessible::role() const {
    if (chosenMark(widget()))
        return QAccessible::ListItem;
    if (childCount() > 0)
        return QAccessible::Grouping;
    // A widget that is not visible yields no texts, so it reads as a graphic until it is shown.
    return paintedTexts(widget()).isEmpty() ? QAccessible::Graphic : QAccessible::StaticText;
}

QAccessible::State PaintedTextAccessible::state() const {
    return withChosenMark(QAccessibleWidget::state(), widget());
}

QString PaintedTextAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name) {
        const QString name = widget()->accessibleName();
        if (!name.isEmpty())
            return name;
        // An item is read whole: its figure and its caption are children of it.
        if (chosenMark(widget()))
            return paintedTextsWithin(widget()).join(QLatin1Char(' '));
        // Only its own text goes into the name here, since child widgets are read as children and
        // would otherwise be heard twice.
        return paintedTexts(widget()).join(QLatin1Char(' '));
    }
    return QAccessibleWidget::text(t);
}

PaintedControlAccessible::PaintedControlAccessible(QWidget* widget)
    : QAccessibleWidget(widget, QAccessible::Button) {}

QAccessible::Role PaintedControlAccessible::role() const {
    // The row mark is tested first, so a marked row that also holds controls is still a radio
    // button.
    if (choiceRowMark(widget()))
        return QAccessible::RadioButton;
    return holdsControls(widget()) ? QAccessible::Grouping : QAccessible::Button;
}

QAccessible::State PaintedControlAccessible::state() const {
    QAccessible::State state = withChosenMark(QAccessibleWidget::state(), widget());
    if (const AccessibleChoice* mark = choiceRowMark(widget())) {
        state.checkable = true;
        state.checked = mark->isChosen();
    }
    return state;
}

QString PaintedControlAccessible::text(QAccessible::Text t) const {
    // A group leaves its text to Qt; joining all that its controls paint would repeat each of them
    // in the group's name.
    if (holdsControls(widget()))
        return QAccessibleWidget::text(t);
    if (t == QAccessible::Name) {
        const QString name = readableName(widget());
        return name.isEmpty() ? paintedTextsWithin(widget()).join(QLatin1Char(' ')) : name;
    }
    // A control named for its purpose (a tool tip, a given name) still shows what it paints: a choice, a
    // count.
    if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty()) {
        QStringList painted = paintedTextsWithin(widget());
        // With the name "Theme" and the painted texts "Theme" and "Dark", the description is
        // "Dark".
        painted.removeAll(text(QAccessible::Name));
        return painted.join(QLatin1Char(' '));
    }
    return QAccessibleWidget::text(t);
}

QStringList PaintedControlAccessible::actionNames() const {
    // Press is not offered on a disabled widget or on a group, where the controls inside carry
    // their own actions.
    if (!widget()->isEnabled() || holdsControls(widget()))
        return QAccessibleWidget::actionNames();
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
}

void PaintedControlAccessible::doAction(const QString& actionName) {
    if (actionName != pressAction()) {
        QAccessibleWidget::doAction(actionName);
        return;
    }
    // These controls act on the keyboard's Space as on a tap, so the press is the key a user would give.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    // sendEvent() delivers straight to this widget, whether or not it has the focus, and returns
    // once the event is handled, so both events can live on the stack. The release follows for
    // controls that act on it or show a pressed look until then.
    QCoreApplication::sendEvent(widget(), &press);
    QCoreApplication::sendEvent(widget(), &release);
}

QStringList PaintedControlAccessible::keyBindingsForAction(const QString& actionName) const {
    if (actionName == pressAction())
        return {QStringLiteral("Space")};
    return QAccessibleWidget::keyBindingsForAction(actionName);
}

OverlayLayerAccessible::OverlayLayerAccessible(QWidget* widget)
    : QAccessibleWidget(widget, QAccessible::Dialog) {}

QAccessible::Role OverlayLayerAccessible::role() const {
    // The class is matched by its name as a string, so renaming PageLayer without changing this
    // would turn pages into dialogs with no compile error.
    return widget()->inherits("velyn::PageLayer") ? QAccessible::Pane : QAccessible::Dialog;
}

QString OverlayLayerAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name) {
        const QString name = widget()->accessibleName();
        if (!name.isEmpty())
            return name;
        // A title found within the layer comes before painted text, since the first text painted
        // may belong to something else, such as a button above the title.
        if (const QString title = titleWithin(widget()); !title.isEmpty())
            return title;
        const QStringList texts = paintedTextsWithin(widget());
        return texts.isEmpty() ? QString() : texts.first();
    }
    return QAccessibleWidget::text(t);
}

QStringList OverlayLayerAccessible::actionNames() const {
    // The same literal is compared in doAction() and keyBindingsForAction(); change all three
    // together.
    return QStringList{QStringLiteral("close")} + QAccessibleWidget::actionNames();
}

void OverlayLayerAccessible::doAction(const QString& actionName) {
    if (actionName != QLatin1String("close")) {
        QAccessibleWidget::doAction(actionName);
        return;
    }
    // On a widget that is not an OverlayLayer the cast gives null and close does nothing.
    if (auto* layer = qobject_cast<OverlayLayer*>(widget()))
        layer->handleBack();
}

QStringList OverlayLayerAccessible::keyBindingsForAction(const QString& actionName) const {
    if (actionName == QLatin1String("close"))
        return {QStringLiteral("Escape")};
    return QAccessibleWidget::keyBindingsForAction(actionName);
}

} // namespace velyn
