#pragma once

#include <QAccessibleWidget>

namespace velyn {

// A painted widget that only shows (a title, a figure, a notice, an empty state, an icon): static text when
// it paints text, a graphic when it does not, a group around its children when it has some. Its name is
// what it paints. One marked as one of a set shown as a choice (`setChosen`) is an item of it, selectable,
// selected while chosen, named by all it and its children paint.
class PaintedTextAccessible : public QAccessibleWidget {
public:
    explicit PaintedTextAccessible(QWidget* widget);

    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
};

// A painted row, card or chip that takes focus and acts on a tap or on Space and Enter: a button named by
// its label (its accessible name, else what it and its children paint). A page or shell that takes the
// focus only to route keys to the controls it holds is a group around them instead. One that shows a
// choice in force (`setChosen`) is selectable, and selected while that choice is made.
class PaintedControlAccessible : public QAccessibleWidget {
public:
    explicit PaintedControlAccessible(QWidget* widget);

    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;
};

// A page, dialog or sheet of the overlay: a dialog (or, for a page, a pane) named by its title, the first
// text it paints unless it has an accessible name.
class OverlayLayerAccessible : public QAccessibleWidget {
public:
    explicit OverlayLayerAccessible(QWidget* widget);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;

    // "close": what Escape does to it (back from a page, a dialog or sheet dismissed), for a screen
    // reader's user who reaches it without the keyboard.
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;
};

} // namespace velyn
