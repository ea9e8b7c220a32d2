#include "logs/save_file_dialog.h"

#include "common/signal_wait.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

namespace velyn {

QString existingFolderFor(const QString& folder) {
    // A folder that does not exist (no Downloads folder yet) would leave the dialog in the process's working
    // folder, and the name would then be read against that: start in its nearest existing ancestor.
    QString path = QDir::cleanPath(folder.isEmpty() ? QDir::homePath() : QDir(folder).absolutePath());
    while (!QFileInfo(path).isDir()) {
        const QString up = QFileInfo(path).absolutePath();
        if (up == path)
            return QDir::homePath();
        path = up;
    }
    return path;
}

QCoro::Task<std::optional<QString>> QtSaveFileDialog::chooseSavePath(const QString& suggestedName,
                                                                     const QString& initialFolder) {
    // Opened without its own event loop; the answer arrives as a signal. The dialog is a child of the
    // window: when the window goes first, it takes the dialog with it and the wait ends as cancelled.
    QPointer<QFileDialog> dialog = new QFileDialog(m_parent);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDirectory(existingFolderFor(initialFolder));
    // The name alone: the dialog reads it against the folder it shows.
    dialog->selectFile(suggestedName);
    m_open = dialog;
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

void QtSaveFileDialog::dismiss() {
    if (m_open)
        m_open->reject();
}

} // namespace velyn
