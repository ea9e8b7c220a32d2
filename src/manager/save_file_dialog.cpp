#include "manager/save_file_dialog.h"

#include "common/signal_wait.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>

namespace velyn {

QCoro::Task<std::optional<QString>> QtSaveFileDialog::chooseSavePath(const QString& suggestedName,
                                                                     const QString& initialFolder) {
    // Opened without its own event loop; the answer arrives as a signal. The dialog is a child of the
    // window: when the window goes first, it takes the dialog with it and the wait ends as cancelled.
    QPointer<QFileDialog> dialog = new QFileDialog(m_parent);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDirectory(initialFolder);
    dialog->selectFile(QDir(initialFolder).filePath(suggestedName));
    dialog->open();
    const bool closed = co_await waitForSignal(dialog.data(), &QFileDialog::finished);
    if (!closed || !dialog)
        co_return std::nullopt;
    const int result = dialog->result();
    const QStringList chosen = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted || chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen.first();
}

} // namespace velyn
