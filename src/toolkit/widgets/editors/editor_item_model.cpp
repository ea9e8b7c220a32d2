/*
 * Presents the editor core's working list to Qt views without keeping a copy: each query is
 * answered from the core at that moment. The core's signals become model notifications, so it has
 * to announce a change of its items before making it and again afterwards.
 */
#include "widgets/editors/editor_item_model.h"

#include "widgets/editors/editor_model.h"

namespace velyn {

EditorItemModel::EditorItemModel(EditorCore& core, QObject* parent)
    : QAbstractListModel(parent)
    , m_core(&core) {
    connect(&core, &EditorCore::itemsAboutToChange, this, &EditorItemModel::beginResetModel);
    connect(&core, &EditorCore::itemsChanged, this, &EditorItemModel::endResetModel);
    connect(&core, &EditorCore::selectionChanged, this, [this] {
        // An empty list has no first or last index to report.
        if (const int rows = rowCount(); rows > 0)
            emit dataChanged(index(0), index(rows - 1), {SelectedRole, SelectingRole});
    });
}

int EditorItemModel::rowCount(const QModelIndex& parent) const {
    // The rows of a flat list have no children.
    return parent.isValid() ? 0 : m_core->count();
}

QVariant EditorItemModel::data(const QModelIndex& index, int role) const {
    // Rejects stale or foreign indexes, so the core is asked for existing rows only.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        return m_core->title(row);
    case SubtitleRole:
    // A screen reader reads the subtitle after the title, as the row shows it.
    case Qt::AccessibleDescriptionRole:
        if (const std::optional<QString> subtitle = m_core->subtitle(row))
            return *subtitle;
        return {};
    case IdentityRole:
        return m_core->identity(row);
    case SelectedRole:
        return m_core->isSelected(row);
    case SelectingRole:
        return m_core->isSelecting();
    default:
        return {};
    }
}

} // namespace velyn

#include "moc_editor_item_model.cpp"
