/*
 * Checks how files are written, copied and deleted on a real disk, inside a temporary folder made
 * anew for each test. A write makes missing folders, leaves the file readable and writable by its
 * owner alone, and replaces the content completely or not at all. Tests therefore look at three
 * things after a call: the bytes, the permissions and what else lies in the folder. Copying and
 * deleting accept a missing source or target quietly, while real obstacles surface as FileError.
 */
#include "storage/file_ext.h"

#include "support/async.h"
#include "temp_home.h"

#include <QDir>

#include <gtest/gtest.h>

namespace velyn {
namespace {

using test::await;
using test::permissionsOf;
using test::readAll;

class FileExtTest : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return dir.filePath(relative); }
    QTemporaryDir dir;
};

TEST_F(FileExtTest, WritingCreatesMissingFoldersAndAnOwnerOnlyFile) {
    const QString file = path(QStringLiteral("a/b/profile.yaml"));
    // The write returns the path it was given. The ü takes two bytes in UTF-8, so a write in
    // another encoding would show.
    EXPECT_EQ(await(FileExt::safeWriteAsString(file, QStringLiteral("mixed-port: 7890\nname: ü"))), file);
    EXPECT_EQ(readAll(file), QStringLiteral("mixed-port: 7890\nname: ü").toUtf8());
    EXPECT_EQ(permissionsOf(file), test::ownerOnlyFile());
    // A folder needs the execute permission as well, or its owner could not reach the files in it.
    EXPECT_EQ(permissionsOf(path(QStringLiteral("a"))),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(FileExtTest, WritingReplacesTheContentAndNarrowsAWiderFile) {
    const QString file = path(QStringLiteral("config.yaml"));
    {
        QFile existing(file);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        // Longer than the new content, so an overwrite without truncation would leave a visible
        // tail.
        existing.write("a much longer earlier content");
        existing.setPermissions(existing.permissions() | QFileDevice::ReadOther);
    }
    await(FileExt::safeWriteAsBytes(file, QByteArray("new")));
    EXPECT_EQ(readAll(file), QByteArray("new"));
    EXPECT_EQ(permissionsOf(file), test::ownerOnlyFile());
}

TEST_F(FileExtTest, AWriteThatRunsOutOfSpaceLeavesTheOldContentAndNoSibling) {
    const QString folder = path(QStringLiteral("profiles"));
    const QString file = folder + QStringLiteral("/1.yaml");
    await(FileExt::safeWriteAsString(file, QStringLiteral("old")));
    {
        // The limit of 64 bytes holds for this block, and 4096 bytes cannot fit. The old content
        // is checked after it is lifted.
        test::FileSizeLimit full(64);
        EXPECT_THROW(await(FileExt::safeWriteAsBytes(file, QByteArray(4096, 'x'))), FileError);
    }
    EXPECT_EQ(readAll(file), QByteArray("old"));
    // Hidden files are listed too, because a temporary file left behind could have a name that
    // starts with a dot.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("1.yaml")});
}

TEST_F(FileExtTest, AFolderInTheWayFailsTheWrite) {
    // A folder already has the name of the target and must not be replaced by a file.
    QDir(dir.path()).mkpath(QStringLiteral("taken"));
    EXPECT_THROW(await(FileExt::safeWriteAsString(path(QStringLiteral("taken")), QStringLiteral("x"))),
                 FileError);
}

// A file made again before every use is written without the wait for the disk, but with the same
// guarantees otherwise: its folders made, owner-only, replaced in one step, nothing left beside it.
TEST_F(FileExtTest, ARegeneratedFileIsReplacedInOneStepOwnerOnlyAndLeavesNoSibling) {
    const QString folder = path(QStringLiteral("home/core"));
    const QString file = folder + QStringLiteral("/config.yaml");
    FileExt::writeRegeneratedBytesNow(file, "a much longer earlier content");
    // Widened on purpose: the next write must bring the permissions back to the owner alone
    // instead of keeping those of the old file.
    QFile(file).setPermissions(permissionsOf(file) | QFileDevice::ReadOther);

    FileExt::writeRegeneratedBytesNow(file, "new");
    EXPECT_EQ(readAll(file), QByteArray("new"));
    EXPECT_EQ(permissionsOf(file), test::ownerOnlyFile());
    EXPECT_EQ(permissionsOf(folder), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    {
        test::FileSizeLimit full(64);
        EXPECT_THROW(FileExt::writeRegeneratedBytesNow(file, QByteArray(4096, 'x')), FileError);
    }
    // The failed write must leave the content of the last successful one.
    EXPECT_EQ(readAll(file), QByteArray("new"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("config.yaml")});

    QDir(folder).mkpath(QStringLiteral("taken"));
    EXPECT_THROW(FileExt::writeRegeneratedBytesNow(folder + QStringLiteral("/taken"), "x"), FileError);
}

TEST_F(FileExtTest, CopyReplacesTheTargetAndIgnoresAMissingSource) {
    const QString source = path(QStringLiteral("old/1.yaml"));
    const QString target = path(QStringLiteral("profiles/2.yaml"));
    // The source does not exist yet. The call returns without an error and does not even make the
    // folder of the target.
    await(FileExt::safeCopy(source, target));
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("profiles"))));

    await(FileExt::safeWriteAsString(source, QStringLiteral("proxies: []")));
    // Longer than the source, so bytes left over from the old target would be noticed.
    await(FileExt::safeWriteAsString(target, QStringLiteral("something else entirely")));
    await(FileExt::safeCopy(source, target));
    EXPECT_EQ(readAll(target), QByteArray("proxies: []"));
    EXPECT_EQ(readAll(source), QByteArray("proxies: []"));
    EXPECT_EQ(permissionsOf(target), test::ownerOnlyFile());
}

TEST_F(FileExtTest, DeleteRemovesFilesAndFoldersAndIgnoresMissingOnes) {
    await(FileSystemEntityExt::safeDelete(path(QStringLiteral("missing"))));

    const QString file = path(QStringLiteral("providers/1/a.yaml"));
    await(FileExt::safeWriteAsString(file, QStringLiteral("x")));
    // Without the second argument, a folder that still holds something is refused and its content
    // stays.
    EXPECT_THROW(await(FileSystemEntityExt::safeDelete(path(QStringLiteral("providers")))), FileError);
    await(FileSystemEntityExt::safeDelete(file));
    EXPECT_FALSE(QFileInfo::exists(file));
    // Written again so that the recursive delete has a folder with content to remove.
    await(FileExt::safeWriteAsString(file, QStringLiteral("x")));
    await(FileSystemEntityExt::safeDelete(path(QStringLiteral("providers")), true));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("providers"))));
}

} // namespace
} // namespace velyn
