#pragma once

#include <QAccessible>
#include <QButtonGroup>
#include <QModelIndex>
#include <QObject>

#include <functional>
#include <optional>

class QAbstractButton;
class QAbstractItemView;
class QWidget;

namespace velyn {

// A painted button that shows one of several exclusive choices (a mode, a plan, a period, a method) as the
// chosen one without being checkable itself: a tap asks its owner, and the owner marks what took effect.
// It is read as a radio button, checked while chosen; a change of the mark is announced
// (`announceStateChange`) by whoever sets it.
class AccessibleChoice {
public:
    virtual ~AccessibleChoice() = default;
    virtual bool isChosen() const = 0;
};

// The buttons of one set of choices, for the keyboard: the arrow keys move the focus to the nearest one in
// their direction (Qt's buttons do that within a group, with the focus reason of Tab, so the focus ring
// follows), Space or Return picks the focused one. Never exclusive: the buttons are not checkable, the owner
// marks the choice.
class ChoiceButtons final : public QButtonGroup {
    Q_OBJECT
public:
    explicit ChoiceButtons(QObject* owner);
};

// The model role by which a list of choices tells which row is the chosen one (the node in use, the
// automatic choice while it is on): a bool. A row of a model that answers it is read as selected while
// chosen; a model without it is read as selected where its view's current row is.
inline constexpr int kChosenRole = Qt::UserRole + 0x700;

// A list or grid of choices on the keyboard: the arrow keys (and Home, End, Page Up and Page Down, by the
// view's own `moveCursor`) move the current row, drawn with the focus ring and told to assistive
// technology as the focused item; the view scrolls to it; Space or Return picks it through `pick`, as a tap
// would. The focus first lands on the chosen row (`kChosenRole`), else on the first that takes a tap. A
// change of a row's chosen mark is announced as a change of its state. Owned by the view.
class ChoiceListKeys final : public QObject {
    Q_OBJECT
public:
    ChoiceListKeys(QAbstractItemView* view, std::function<void(const QModelIndex&)> pick);

    // The row the focus would land on when the list takes it without a current row.
    QModelIndex landingRow() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(const QModelIndex& current);
    void watchModel();
    void announceChosen(const QModelIndex& from, const QModelIndex& to, const QList<int>& roles);

    QAbstractItemView* m_view;
    const QObject* m_viewport;
    std::function<void(const QModelIndex&)> m_pick;
    QMetaObject::Connection m_current;
    QMetaObject::Connection m_data;
    // The current row last moved by a key, not by a tap: only then the ring follows it.
    bool m_byKeys = false;
};

// Whether the row of a model is a chosen one, as `kChosenRole` tells; no value when the model does not say.
std::optional<bool> chosenRow(const QModelIndex& index);

// A painted element that shows which one of a set is chosen or in force without being a choice button of its
// own (the card that shows the node in use, the tier of a programme that applies to the user): read as
// selectable, and selected while chosen. A change of the mark is announced as a change of its state.
void setChosen(QWidget* widget, bool chosen);
// The mark given by `setChosen`; none for a widget never marked.
std::optional<bool> chosenMark(const QWidget* widget);

// A row that stands for one choice of a set and shows whether it is chosen by a mark painted inside it (a
// radio's ring): the row is the choice, read as a radio button, checked while the mark is chosen. The mark is
// only the row's picture and tells no choice of its own.
void markAsChoiceRow(QWidget* row, const AccessibleChoice* mark);
// The mark given by `markAsChoiceRow`; none for any other widget, or once the mark is gone.
const AccessibleChoice* choiceRowMark(const QWidget* row);

// Marks a container as one set of choices for assistive technology, so that its choices are read as
// belonging together: read as `role` (Grouping around radio choices, List around items, PageTabList around
// tabs) and named by what `heading` shows, the section's visible title, which it is labelled by; without a
// heading, by its accessible name. Marked before the container is first read.
void markAsChoiceGroup(QWidget* container, QAccessible::Role role, QWidget* heading = nullptr);
// The role a container was marked with by `markAsChoiceGroup`; none for any other widget.
std::optional<QAccessible::Role> choiceGroupRole(const QWidget* container);

} // namespace velyn
