#pragma once

#include <QAccessible>
#include <QString>

#include <functional>

class QKeyEvent;
class QObject;
class QWidget;

namespace velyn {

// Installs the one accessibility factory of the program's painted elements (buttons and icon buttons, busy
// buttons, painted elements that describe themselves (`AccessibleElement`), painted texts and controls,
// the overlay's layers, the segmented control) and of the scroll areas ahead of every other. Runs by itself
// when the application object is created; calling it again keeps it first.
void installAccessibility();

// Tells assistive technology of an event of the program's, while it listens, and whoever watches the
// program's announcements. Every announcement of the program goes through here.
void announce(QAccessibleEvent& event);
// Whether an announcement now reaches anyone: worth making it.
bool announcementsHeard();
// Lets a test or a log see every announcement the program makes, whether assistive technology listens or
// not (the platform's bridge is not there everywhere); an empty function ends it.
void watchAnnouncements(std::function<void(QAccessibleEvent&)> watch);

// Tells assistive technology that a widget's name, description, state or value changed.
void announceNameChange(QWidget* widget);
void announceStateChange(QWidget* widget);
void announceValueChange(QWidget* widget);
// Tells assistive technology that an alert (a failure shown in place) appeared, to be read at once.
void announceAlert(QWidget* widget);

// Whether a key press activates the focused control as a tap does: Space, Return or Enter, not repeated.
bool isActivationKey(const QKeyEvent* event);

// Gives the focus to the first control inside `container` that takes it by Tab and shows; false when none
// does. For a page or layer that covers the window: the focus lands on a control, never on the expanse.
bool focusFirstControlWithin(QWidget* container);

// Whether a widget that takes the focus holds controls of its own (a page or shell that routes keys):
// then it is a group around them, not a control.
bool holdsControls(const QWidget* widget);

// The name a control is read by when it has no text of its own: its accessible name, else its text, else
// what its label shows (`setAccessibleLabel`), else its tool tip. Shared by every kind, so that an
// icon-only control with a tool tip is never nameless.
QString readableName(const QWidget* widget, const QString& ownText = {});

// Names a control without a label of its own (a row's switch or radio, a card's switch) by what `label`
// shows: the row's title, the card's header. Read each time a screen reader asks, so the name follows the
// label's text and the language.
void setAccessibleLabel(QWidget* control, QWidget* label);
// What the label given by `setAccessibleLabel` shows, or nothing.
QString accessibleLabelText(const QWidget* control);
// The label given by `setAccessibleLabel`, while it lives.
QWidget* accessibleLabelOf(const QWidget* control);

// Marks the label that titles a dialog, sheet or page: the layer that holds it is read by what it shows,
// not by the first text of its content.
void markAsTitle(QWidget* label);
// What the first title marked inside `container` shows (the first one not hidden), or nothing.
QString titleWithin(const QWidget* container);

// Sets a widget's accessible name from `name` now and again after each language switch, for a name that a
// screen gives once when it is built (an icon button's purpose, a list's title).
void setAccessibleNameFollowingLanguage(QWidget* widget, std::function<QString()> name);

} // namespace velyn
