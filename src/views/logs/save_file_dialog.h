#pragma once

#include "desktop/picker.h"

#include <QPointer>

class QFileDialog;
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
    // Closes the open dialog, if any, as cancelled: it goes with the page it was opened from.
    void dismiss();

private:
    QWidget* m_parent;
    QPointer<QFileDialog> m_open;
};

} // namespace velyn
