/*
 * Checks on a real file system that the program's temporary folder stays private and that neither
 * writing nor clearing reaches past it. Each test gets its own temporary directory from the
 * fixture, uses a folder inside it as the program's, and compares permission bits or contents
 * afterwards. A file in a sibling folder serves as the witness: a link that was followed would add
 * to that folder or destroy the file.
 */
#include "storage/temp_folder.h"

#include "storage/file_ext.h"
#include "support/async.h"
#include "temp_home.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace velyn {
namespace {

using test::await;
using test::permissionsOf;
using test::readAll;

// Compared for equality with `permissionsOf`, which strips the user bits, so any group or other
// bit fails the test.
const QFileDevice::Permissions ownerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

class TempFolderTest : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return dir.filePath(relative); }
    QString folder() const { return path(QStringLiteral("Velyn-1000")); }
    // Something outside the program's folder that a link inside it, or in its place, points to.
    QString outside() const { return path(QStringLiteral("elsewhere/keep.txt")); }

    void writeOutside() {
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("elsewhere"))));
        QFile file(outside());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not the program's");
    }

    QTemporaryDir dir;
};

TEST_F(TempFolderTest, AWrittenFileIsOwnerOnlyInAnOwnerOnlyFolder) {
    const QString file = folder() + QStringLiteral("/temp1");
    await(TempFolder::write(file, "proxies: [password]"));
    EXPECT_EQ(readAll(file), QByteArray("proxies: [password]"));
    EXPECT_EQ(permissionsOf(file), test::ownerOnlyFile());
    EXPECT_EQ(permissionsOf(folder()), ownerOnlyFolder);
}

TEST_F(TempFolderTest, AFolderOpenToOthersIsNarrowedBeforeAnythingIsWritten) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_TRUE(QFile(folder()).setPermissions(ownerOnlyFolder | QFileDevice::ReadOther | QFileDevice::ExeOther));
    TempFolder::prepareNow(folder());
    EXPECT_EQ(permissionsOf(folder()), ownerOnlyFolder);
}

TEST_F(TempFolderTest, NothingIsWrittenThroughALinkOrAFileInTheFoldersPlace) {
    writeOutside();
    struct Case {
        const char* what;
        std::function<bool()> occupy;
    };
    const Case cases[] = {
        {"a link to another folder", [&] { return QFile::link(path(QStringLiteral("elsewhere")), folder()); }},
        {"a file", [&] { return QFile(folder()).open(QIODevice::WriteOnly); }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.occupy()) << c.what;
        EXPECT_THROW(await(TempFolder::write(folder() + QStringLiteral("/temp1"), "secret")), FileError)
            << c.what;
        // Throwing is not enough: the write must also have left nothing behind in the link's
        // target.
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("elsewhere/temp1")))) << c.what;
        // Removes the link itself, not its target, which frees the name for the next case; it
        // would fail if a real folder had taken the place.
        ASSERT_TRUE(QFile::remove(folder())) << c.what;
    }
}

TEST_F(TempFolderTest, ClearingRemovesEverythingInsideAndFollowsNoLink) {
    writeOutside();
    await(TempFolder::write(folder() + QStringLiteral("/temp1"), "left by a killed run"));
    // Needs a subfolder, so clearing has to descend.
    await(TempFolder::write(folder() + QStringLiteral("/nested/temp2"), "and its sibling"));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere")), folder() + QStringLiteral("/link")));

    await(TempFolder::clear(folder()));
    EXPECT_FALSE(QFileInfo::exists(folder()));
    EXPECT_EQ(readAll(outside()), QByteArray("not the program's"));

    // A link in the folder's place goes, its target stays; a missing folder is no error.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere")), folder()));
    await(TempFolder::clear(folder()));
    // `isSymLink` looks at the link itself; an existence check follows it and would also report a
    // dangling link as gone.
    EXPECT_FALSE(QFileInfo(folder()).isSymLink());
    EXPECT_EQ(readAll(outside()), QByteArray("not the program's"));
    EXPECT_NO_THROW(await(TempFolder::clear(folder())));
}

} // namespace
} // namespace velyn
