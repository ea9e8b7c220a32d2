/*
 * Declares a save dialog that delivers the chosen path asynchronously, or none when cancelled.
 */
#pragma once

#include "common/picker.h"

class QWidget;

namespace velyn {

// The system's save dialog through Qt.
class QtSaveFileDialog final : public SaveFileDialog {
public:
    explicit QtSaveFileDialog(QWidget* parent = nullptr)
        : m_parent(parent) {}
    QCoro::Task<std::optional<QString>> chooseSavePath(const QString& suggestedName,
                                                       const QString& initialFolder) override;

private:
    // Not owned; it must still exist when chooseSavePath starts.
    QWidget* m_parent;
};

} // namespace velyn
