#pragma once

#include "desktop/picker.h"

class QWidget;

namespace velyn {

// The folder a save dialog starts in for `folder`: the folder itself when it exists, else its nearest
// existing ancestor (the home folder when there is none).
QString existingFolderFor(const QString& folder);

// The system's save dialog through Qt.
class QtSaveFileDialog final : public SaveFileDialog {
public:
    explicit QtSaveFileDialog(QWidget* parent = nullptr)
        : m_parent(parent) {}
    QCoro::Task<std::optional<QString>> chooseSavePath(const QString& suggestedName,
                                                       const QString& initialFolder) override;

private:
    QWidget* m_parent;
};

} // namespace velyn
