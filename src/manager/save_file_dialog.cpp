#include "manager/save_file_dialog.h"

#include <QCoroSignal>
#include <QDir>
#include <QFileDialog>

#include <memory>

namespace velyn {

QCoro::Task<std::optional<QString>> QtSaveFileDialog::chooseSavePath(const QString& suggestedName,
                                                                     const QString& initialFolder) {
    // Opened without its own event loop; the answer arrives as a signal.
    auto dialog = std::make_unique<QFileDialog>(m_parent);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDirectory(initialFolder);
    dialog->selectFile(QDir(initialFolder).filePath(suggestedName));
    dialog->open();
    const int result = co_await qCoro(dialog.get(), &QFileDialog::finished);
    const QStringList chosen = dialog->selectedFiles();
    dialog.release()->deleteLater();
    if (result != QDialog::Accepted || chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen.first();
}

} // namespace velyn
