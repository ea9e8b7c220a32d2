#pragma once

#include <QAccessibleWidget>

class QAbstractButton;

namespace velyn {

// A painted push button, icon button, chip, tile, check row or switch: a button, or a check box when it
// toggles, or a radio button when it is one of exclusive choices. Its name is its label (for an icon-only
// button its accessible name or tool tip); a busy button says it is busy.
class PaintedButtonAccessible : public QAccessibleWidget {
public:
    explicit PaintedButtonAccessible(QAbstractButton* button);

    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

protected:
    QAbstractButton* button() const;
};

} // namespace velyn
