#pragma once

#include <QAccessible>
#include <QBoxLayout>
#include <QWidget>

namespace velyn {

// A bare box around one set of choices (a section's cards, a sheet's rows, a line of chips or tiers), marked
// as one set for assistive technology (`markAsChoiceGroup`: read as `role`, named by `heading`). It lays its
// choices out in a row or a column without margins of its own, so they lie where they would without it.
class ChoiceGroupBox final : public QWidget {
public:
    ChoiceGroupBox(QBoxLayout::Direction direction, int spacing, QAccessible::Role role, QWidget* heading,
                   QWidget* parent = nullptr);

    QBoxLayout* lineup() const { return m_lineup; }

private:
    QBoxLayout* m_lineup;
};

} // namespace velyn
