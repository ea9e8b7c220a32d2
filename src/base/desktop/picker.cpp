#include "desktop/picker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace velyn {

namespace {

[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

void ensureFile(const QString& path) {
    if (QFile::exists(path))
        return;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        fail(QStringLiteral("cannot create the folder of ") + path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot create ") + path + QStringLiteral(": ") + file.errorString());
}

void deleteIfPresent(const QString& path) {
    QFile file(path);
    if (file.exists() && !file.remove())
        fail(QStringLiteral("cannot delete ") + path + QStringLiteral(": ") + file.errorString());
}

void copyReplacing(const QString& from, const QString& to) {
    // The dialog has already asked whether to replace an existing file. Choosing the prepared file itself
    // leaves it in place; a prepared file taken away while the dialog was open (its temporary folder
    // cleared) has no canonical path, like a new target, and fails the copy below instead of passing as
    // that case.
    const QString prepared = QFileInfo(from).canonicalFilePath();
    if (!prepared.isEmpty() && prepared == QFileInfo(to).canonicalFilePath())
        return;
    if (QFile::exists(to) && !QFile::remove(to))
        fail(QStringLiteral("cannot replace ") + to);
    QFile source(from);
    if (!source.copy(to))
        fail(QStringLiteral("cannot save to ") + to + QStringLiteral(": ") + source.errorString());
}

} // namespace

Picker::Picker(SaveFileDialog& dialog, FolderGetter downloadsFolder)
    : m_dialog(dialog)
    , m_downloadsFolder(std::move(downloadsFolder)) {}

QCoro::Task<std::optional<QString>> Picker::saveFileWithPath(const QString& fileName, const QString& path) {
    const QString prepared = path;
    const QString suggested = fileName;
    ensureFile(prepared);
    QString folder;
    if (m_downloadsFolder)
        folder = co_await m_downloadsFolder();
    const std::optional<QString> chosen = co_await m_dialog.chooseSavePath(suggested, folder);
    std::exception_ptr copyFailure;
    if (chosen) {
        try {
            copyReplacing(prepared, *chosen);
        } catch (...) {
            copyFailure = std::current_exception();
        }
    }
    deleteIfPresent(prepared);
    if (copyFailure)
        std::rethrow_exception(copyFailure);
    co_return chosen;
}

} // namespace velyn
