/*
 * Covers two ways in which the program meets the desktop: links opened in its own scheme, and
 * saving a prepared file where the user chooses. Link tests check the address taken from a link
 * and then emit linkOpened by hand to see which callback receives it. The save test scripts the
 * dialog's answer and looks at real files in a temporary folder.
 */
#include "desktop/link_manager.h"
#include "desktop/picker.h"

#include "qt_print.h"
#include "support/async.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

using velyn::test::await;

TEST(DeepLinks, OnlyInstallConfigWithAWebAddressOffersAProfile) {
    struct Case {
        const char* link;
        std::optional<QString> address;
    };
    const std::optional<QString> none;
    // The address is percent-decoded after the query is split: in the first case %26 becomes an &
    // inside the address, and flag=1 stays part of it. The scheme is compared without regard to
    // case but returned as written, and the host must match in full, so install-configs gives
    // nothing.
    for (const Case& c : {
             Case{"velyn://install-config?url=https%3A%2F%2Fsub.example.com%2Fapi%3Ftoken%3Dabc%26flag%3D1",
                  QStringLiteral("https://sub.example.com/api?token=abc&flag=1")},
             Case{"velyn://install-config?name=x&url=http%3A%2F%2Fexample.org%2Fa%20b",
                  QStringLiteral("http://example.org/a b")},
             Case{"velyn://install-config?url=HTTPS%3A%2F%2Fexample.org%2F",
                  QStringLiteral("HTTPS://example.org/")},
             Case{"velyn://install-config?url=file%3A%2F%2F%2Fetc%2Fpasswd", none},
             Case{"velyn://install-config?url=javascript%3Aalert(1)", none},
             Case{"velyn://install-config?url=", none},
             Case{"velyn://install-config?other=1", none},
             Case{"velyn://install-configs?url=https%3A%2F%2Fexample.org", none},
             Case{"velyn://open?url=https%3A%2F%2Fexample.org", none},
         }) {
        EXPECT_EQ(velyn::profileAddressFromLink(QUrl(QString::fromLatin1(c.link))), c.address) << c.link;
    }
}

TEST(DeepLinks, ASecondListenReplacesTheFirstAndDestroyStops) {
    velyn::AppLinkSource source;
    velyn::LinkManager links(source);
    QStringList first, second;
    links.initAppLinksListen([&](const QString& a) { first << a; });
    links.initAppLinksListen([&](const QString& a) { second << a; });

    emit source.linkOpened(QUrl(QStringLiteral("velyn://install-config?url=https%3A%2F%2Fexample.org%2Fs")));
    // This link carries a good address but has another host, so the second callback still ends up
    // with one entry.
    emit source.linkOpened(QUrl(QStringLiteral("velyn://elsewhere?url=https%3A%2F%2Fexample.org%2Fs")));
    EXPECT_TRUE(first.isEmpty());
    EXPECT_EQ(second, QStringList{QStringLiteral("https://example.org/s")});

    links.destroy();
    EXPECT_FALSE(links.isListening());
    emit source.linkOpened(QUrl(QStringLiteral("velyn://install-config?url=https%3A%2F%2Fexample.org%2Fs")));
    EXPECT_EQ(second.size(), 1);
}

namespace {

// Answers at once with a preset path, or with nullopt for a cancelled dialog. The hook runs after
// the request is noted and before the answer is given, so a test can change files while the dialog
// counts as open.
class ScriptedDialog final : public velyn::SaveFileDialog {
public:
    QCoro::Task<std::optional<QString>> chooseSavePath(const QString& suggestedName,
                                                       const QString& initialFolder) override {
        // Each opening adds two entries, the suggested name and then the folder.
        asked << suggestedName << initialFolder;
        if (whileOpen)
            whileOpen();
        co_return std::optional<QString>(answer);
    }
    std::optional<QString> answer;
    std::function<void()> whileOpen;
    QStringList asked;
};

} // namespace

TEST(Picker, SavesACopyWhereChosenAndAlwaysDeletesThePreparedFile) {
    QTemporaryDir dir;
    const QString prepared = dir.filePath(QStringLiteral("tmp/export.log"));
    QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
    {
        // The inner block closes the file, so its contents are on disk before the picker copies
        // it.
        QFile f(prepared);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("log lines");
    }
    ScriptedDialog dialog;
    velyn::Picker picker(
        dialog, [&]() -> QCoro::Task<QString> { co_return dir.filePath(QStringLiteral("Downloads")); });

    const QString target = dir.filePath(QStringLiteral("saved.log"));
    {
        // The target already exists with other contents. QFile::copy does not overwrite, so the
        // save has to deal with the old file for the new text to appear.
        QFile existing(target);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("old");
    }
    dialog.answer = target;
    EXPECT_EQ(await(picker.saveFileWithPath(QStringLiteral("2024-05-01.log"), prepared)),
              std::optional<QString>(target));
    // The starting folder comes from the callback given to the picker.
    EXPECT_EQ(dialog.asked, (QStringList{"2024-05-01.log", dir.filePath(QStringLiteral("Downloads"))}));
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("log lines"));
    EXPECT_FALSE(QFile::exists(prepared));

    // Cancelled: nothing saved, and the prepared file (made here, since it was missing) is gone again.
    dialog.answer.reset();
    const QString missing = dir.filePath(QStringLiteral("new/folder/x.log"));
    EXPECT_EQ(await(picker.saveFileWithPath(QStringLiteral("x.log"), missing)), std::nullopt);
    EXPECT_FALSE(QFile::exists(missing));

    // A place that cannot be written fails the save; the prepared file is still deleted.
    QFile again(prepared);
    ASSERT_TRUE(again.open(QIODevice::WriteOnly));
    again.close();
    dialog.answer = dir.filePath(QStringLiteral("no/such/folder/x.log"));
    EXPECT_THROW(await(picker.saveFileWithPath(QStringLiteral("x.log"), prepared)), std::runtime_error);
    EXPECT_FALSE(QFile::exists(prepared));

    // The prepared file taken away while the dialog is open (its temporary folder cleared): the save fails,
    // it does not pass as done with nothing written.
    QFile taken(prepared);
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    const QString fresh = dir.filePath(QStringLiteral("fresh.log"));
    dialog.answer = fresh;
    // Removes the source between the request and the answer, the moment when an earlier check for
    // its existence would no longer hold.
    dialog.whileOpen = [&] { QFile::remove(prepared); };
    EXPECT_THROW(await(picker.saveFileWithPath(QStringLiteral("x.log"), prepared)), std::runtime_error);
    // The failed save must not leave an empty file at the chosen place either.
    EXPECT_FALSE(QFile::exists(fresh));
}
