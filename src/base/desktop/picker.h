#pragma once

#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace velyn {

// The system's save dialog.
class SaveFileDialog {
public:
    virtual ~SaveFileDialog() = default;
    // The path the user chose, or nothing when the dialog was cancelled.
    virtual QCoro::Task<std::optional<QString>> chooseSavePath(const QString& suggestedName,
                                                               const QString& initialFolder) = 0;
};

// Saves a prepared file where the user chooses.
class Picker {
public:
    using FolderGetter = std::function<QCoro::Task<QString>()>;

    Picker(SaveFileDialog& dialog, FolderGetter downloadsFolder);

    // Offers the prepared file at `path` under `fileName`, starting in the downloads folder; copies it to
    // the chosen place and deletes the prepared file in every case. Nothing when cancelled; throws when
    // the file cannot be made, copied or deleted.
    QCoro::Task<std::optional<QString>> saveFileWithPath(const QString& fileName, const QString& path);

private:
    SaveFileDialog& m_dialog;
    FolderGetter m_downloadsFolder;
};

} // namespace velyn
