#pragma once

#include <QAbstractListModel>

namespace velyn {

class EditorCore;

// The rows of an editor for its list view: one row per element of the working list. A change of the working
// list resets the rows; a change of the selection tells every row (whether the editor is selecting decides
// what a tap on any row does).
class EditorItemModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        SubtitleRole = Qt::UserRole + 1, // QString, or invalid without subtitle
        IdentityRole,
        SelectedRole,
        SelectingRole,
    };

    explicit EditorItemModel(EditorCore& core, QObject* parent = nullptr);

    EditorCore& core() const { return *m_core; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    EditorCore* m_core;
};

} // namespace velyn
