#pragma once

#include <QModelIndex>
#include <QStringList>

namespace velyn {

// Implemented by an item delegate that paints controls into its rows (a row's close button): the actions a
// row offers beyond a tap on it, by the names its controls are read by, so that a screen reader's user can
// reach them as a mouse user reaches the painted controls.
class AccessibleRowActions {
public:
    virtual ~AccessibleRowActions() = default;
    virtual QStringList rowActions(const QModelIndex& index) const = 0;
    virtual void doRowAction(const QModelIndex& index, const QString& action) = 0;
};

} // namespace velyn
