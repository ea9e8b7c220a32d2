#pragma once

#include "widgets/accessibility/accessible_element.h"
#include "widgets/accessibility/choices.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <any>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace velyn {

// The choice among the radios inside it: which value is selected, and who hears when a radio changes it.
// Radios find their nearest enclosing group. Read as one group of choices, named by its heading
// (`nameBy`), else by its accessible name.
class RadioGroup final : public QWidget {
    Q_OBJECT
public:
    using Value = std::optional<std::any>;

    RadioGroup(Value selected, std::function<void(Value)> onChanged, QWidget* parent = nullptr);

    const Value& selected() const { return m_selected; }
    // A radio changed the choice: to its own value, or to none when the selected one was tapped again.
    void change(Value value);

    // Names the group by what `heading` shows: the dialog's title, the card's title.
    void nameBy(QWidget* heading);

    // The column the rows go into.
    QVBoxLayout* column() const { return m_column; }

    static RadioGroup* of(const QWidget* widget);

signals:
    void selectionChanged();

private:
    Value m_selected;
    std::function<void(Value)> m_onChanged;
    QVBoxLayout* m_column;
};

// Whether a group's selected value is a radio's own value.
using RadioMatcher = std::function<bool(const std::any& selected)>;

template <typename T> RadioMatcher matchesValue(T value) {
    return [value = std::move(value)](const std::any& selected) {
        const T* chosen = std::any_cast<T>(&selected);
        return chosen && *chosen == value;
    };
}

// A toggleable radio: tapping it selects its value in the group, and tapping it while selected clears the
// group's choice.
class RadioMark final : public QAbstractButton, public AccessibleElement, public AccessibleChoice {
    Q_OBJECT
public:
    RadioMark(std::any value, RadioMatcher matches, QWidget* parent = nullptr);

    bool isSelected() const;
    bool isChosen() const override { return isSelected(); }
    // Makes the mark the picture of the row it sits in: the row is the choice, read as the radio and reached
    // by Tab; the mark still takes a tap, but is neither a stop for Tab nor a second radio in the tree.
    void standFor(QWidget* row);

    // Alone, a radio button, checked while its value is the group's: it is not checkable in Qt's sense,
    // since the group holds the choice. Read by its row's title. As a row's picture, a graphic.
    AccessibleFacts accessibleFacts() const override;
    bool hasAccessiblePress() const override { return !m_row; }
    void accessiblePress() override { click(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void onClicked();

    std::any m_value;
    RadioMatcher m_matches;
    QPointer<RadioGroup> m_watched;
    QPointer<QWidget> m_row;
};

} // namespace velyn
