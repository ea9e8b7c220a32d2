#include "logs/save_file_dialog.h"

#include "support/async.h"

#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace velyn::test {
namespace {

// A first export on a machine without a Downloads folder: the dialog must not fall back to the process's
// working folder and read the suggested path against it.
TEST(QtSaveFileDialog, AMissingFolderStartsInItsNearestExistingAncestorWithTheNameAlone) {
    QTemporaryDir home;
    const QString missing = home.filePath(QStringLiteral("Downloads/Velyn"));
    EXPECT_EQ(existingFolderFor(missing), QDir(home.path()).absolutePath());
    EXPECT_EQ(existingFolderFor(home.path()), QDir(home.path()).absolutePath());

    QWidget window;
    QtSaveFileDialog dialogs(&window);
    QCoro::Task<std::optional<QString>> choosing = dialogs.chooseSavePath(QStringLiteral("Velyn.log"), missing);
    auto* dialog = window.findChild<QFileDialog*>();
    ASSERT_NE(dialog, nullptr);
    static_cast<QDialog*>(dialog)->accept(); // as the Save button does
    const std::optional<QString> chosen = await(std::move(choosing));
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, QDir(home.path()).absoluteFilePath(QStringLiteral("Velyn.log")));
}

TEST(QtSaveFileDialog, ACancelledDialogChoosesNothing) {
    QTemporaryDir home;
    QWidget window;
    QtSaveFileDialog dialogs(&window);
    QCoro::Task<std::optional<QString>> choosing = dialogs.chooseSavePath(QStringLiteral("Velyn.log"), home.path());
    auto* dialog = window.findChild<QFileDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    EXPECT_EQ(await(std::move(choosing)), std::nullopt);
}

} // namespace
} // namespace velyn::test
