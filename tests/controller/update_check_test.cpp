/*
 * Checks what the user gets when the program looks for an update: whether a dialog comes up, what
 * it says and which address opens on confirm. A test scripts the backend's version reply, awaits
 * autoCheckUpdate(), then reads the outcome from the rig's recorded dialogs, the recording browser
 * and the log. The reply has to be in place before the check, which fetches it within that one
 * call. A check that fails ends in a logged warning, not in an exception out of the awaited call.
 */
#include "account_rig.h"

#include "account/endpoints.h"
#include "account/web_links.h"

namespace velyn::test {
namespace {

struct VersionCase {
    const char* name;
    const char* latest;
    const char* program;
    bool offered;
};

// GoogleTest finds this overload through the argument's type and prints the case's name on a
// failure in place of the struct's raw bytes. It must stay in the namespace of VersionCase to be
// found.
void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.name;
}

class UpdateCheckVersions : public ::testing::TestWithParam<VersionCase> {};

// The whole road: the backend names a version, the program compares it with its own and offers the newer.
TEST_P(UpdateCheckVersions, OffersOnlyANewerVersion) {
    const VersionCase& c = GetParam();
    ControllerRig rig;
    rig.programVersion = QString::fromUtf8(c.program);
    rig.backend.control({{"cmd", "version"}, {"reply", {{"latest_version", c.latest}}}});

    await(rig.app.init().autoCheckUpdate());

    EXPECT_EQ(rig.host.dialogs.size(), c.offered ? 1 : 0);
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores. In PartsCompareAsNumbers 10 beats 9 in the second part, though as text "1.10.0"
// sorts before "1.9.9". In BuildNumberMakesItNewer the three numbers are equal and the +5 decides.
INSTANTIATE_TEST_SUITE_P(Cases, UpdateCheckVersions,
                         ::testing::Values(VersionCase{"BuildNumberMakesItNewer", "1.2.3+5", "1.2.3", true},
                                           VersionCase{"MissingPatchCountsAsZero", "1.2", "1.2.0", false},
                                           VersionCase{"PartsCompareAsNumbers", "1.10.0", "1.9.9", true},
                                           VersionCase{"Older", "1.9.9", "1.10.0", false},
                                           VersionCase{"Same", "1.2.3", "1.2.3", false},
                                           VersionCase{"NotNumbers", "1.x.0", "1.0.0", false},
                                           VersionCase{"Empty", "", "1.0.0", false}),
                         [](const auto& info) { return std::string(info.param.name); });

class UpdateDialog : public ::testing::Test {
protected:
    // Can be called more than once in a test: the rig keeps the earlier dialogs, so the count goes
    // up by one with each offer shown.
    void offer(const Json& reply) {
        rig.backend.control({{"cmd", "version"}, {"reply", reply}});
        await(rig.app.init().autoCheckUpdate());
    }

    ControllerRig rig;
    RecordingBrowser browser;
};

TEST_F(UpdateDialog, ShowsTheVersionAndTheMessageAndOpensTheDownloadOnConfirm) {
    rig.host.answer = true;
    offer({{"latest_version", "2.0.0"},
           {"update_url", "https://downloads.velyn.example/Velyn-2.0.0.dmg"},
           {"update_message", "Faster connects."},
           {"update_message_zh", "连接更快。"}});

    ASSERT_EQ(rig.host.dialogs.size(), 1);
    const RigMessageHost::Dialog& dialog = rig.host.dialogs.first();
    EXPECT_EQ(dialog.options.heading, QStringLiteral("v2.0.0"));
    EXPECT_EQ(dialog.message, QStringLiteral("Faster connects."));
    EXPECT_EQ(dialog.options.title, QStringLiteral("Discover the new version"));
    EXPECT_EQ(dialog.options.confirmText, QStringLiteral("Go to download"));
    EXPECT_EQ(dialog.options.cancelText, QStringLiteral("Cancel"));
    EXPECT_EQ(browser.opened, QStringList{QStringLiteral("https://downloads.velyn.example/Velyn-2.0.0.dmg")});
}

TEST_F(UpdateDialog, CancelOpensNothing) {
    rig.host.answer = false;
    offer({{"latest_version", "2.0.0"}, {"update_url", "https://downloads.velyn.example/x.dmg"}});
    ASSERT_EQ(rig.host.dialogs.size(), 1);

    // A dialog that ends without an answer counts as a cancel. The count of 2 below proves that
    // this second offer was really shown and not skipped after the first refusal.
    rig.host.answer = std::nullopt;
    offer({{"latest_version", "2.0.0"}, {"update_url", "https://downloads.velyn.example/x.dmg"}});
    ASSERT_EQ(rig.host.dialogs.size(), 2);

    EXPECT_TRUE(browser.opened.isEmpty());
}

TEST_F(UpdateDialog, WithoutAnAddressTheSiteDownloadPageOpens) {
    rig.host.answer = true;
    offer({{"latest_version", "2.0.0"}, {"update_url", ""}});
    // The expected page is built from siteOrigin(), so this holds whatever origin the program is
    // set to.
    EXPECT_EQ(browser.opened, QStringList{siteOrigin() + QStringLiteral("/#download")});
}

TEST_F(UpdateDialog, AnAddressThatIsNoWebAddressIsNotOpened) {
    // The user confirms, so it is the file: scheme that keeps the browser shut, not the answer.
    rig.host.answer = true;
    LevelLog log;
    offer({{"latest_version", "2.0.0"}, {"update_url", "file:///Applications/Velyn.app"}});

    ASSERT_EQ(rig.host.dialogs.size(), 1);
    EXPECT_TRUE(browser.opened.isEmpty());
    // The address is refused after the dialog was confirmed, and the refusal surfaces as exactly
    // one warning from the check itself.
    EXPECT_EQ(log.count(QStringLiteral("autoCheckUpdate failed: "), LogLevel::warning), 1);
}

struct MessageCase {
    const char* name;
    const char* language;
    Json reply;
    const char* shown;
};

void PrintTo(const MessageCase& c, std::ostream* os) {
    *os << c.name;
}

class UpdateDialogMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(UpdateDialogMessage, PrefersTheViewLanguageAndFallsBackToTheOther) {
    const MessageCase& c = GetParam();
    ControllerRig rig;
    rig.language = QString::fromUtf8(c.language);
    // The parameter is const and holds just the message fields; the copy takes the version, which
    // is the same for all the cases.
    Json reply = c.reply;
    reply["latest_version"] = "3.0.0";
    rig.backend.control({{"cmd", "version"}, {"reply", reply}});

    await(rig.app.init().autoCheckUpdate());

    ASSERT_EQ(rig.host.dialogs.size(), 1);
    EXPECT_EQ(rig.host.dialogs.first().options.heading, QStringLiteral("v3.0.0"));
    EXPECT_EQ(rig.host.dialogs.first().message, QString::fromUtf8(c.shown));
}

// Where the preferred text is missing, the other one is shown: a Russian view with just a Chinese
// message gets the Chinese. A reply without a message still brings up the dialog.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateDialogMessage,
    ::testing::Values(
        MessageCase{
            "ChineseGetsChinese", "zh", {{"update_message", "New"}, {"update_message_zh", "新版"}}, "新版"},
        MessageCase{"ChineseFallsBackToEnglish", "zh", {{"update_message", "New"}}, "New"},
        MessageCase{
            "EnglishGetsEnglish", "en", {{"update_message", "New"}, {"update_message_zh", "新版"}}, "New"},
        MessageCase{"EnglishFallsBackToChinese", "en", {{"update_message_zh", "新版"}}, "新版"},
        MessageCase{"RussianFallsBackToChinese", "ru", {{"update_message_zh", "新版"}}, "新版"},
        MessageCase{"NoMessage", "en", Json::object(), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateCheckSetting, WhenOffNoVersionRequestIsMade) {
    ControllerRig rig;
    rig.container.notifier(appSettingProvider).update([](AppSettingProps props) {
        props.autoCheckUpdate = false;
        return props;
    });
    // This version would be offered if it were fetched, so the missing dialog comes from the
    // setting alone.
    rig.backend.control({{"cmd", "version"}, {"reply", {{"latest_version", "9.0.0"}}}});

    await(rig.app.init().autoCheckUpdate());

    EXPECT_TRUE(rig.backend.requestsTo(QStringLiteral("/api/client/app-version")).empty());
    EXPECT_TRUE(rig.host.dialogs.isEmpty());
}

TEST(UpdateCheckFailure, AnUnreachableBackendShowsNothing) {
    ControllerRig rig;
    // The connection is dropped although a newer version is waiting, so the silence is due to the
    // failed request. The failure is logged by the request's own step, under
    // checkAppVersionConfig.
    rig.backend.scenario(QStringLiteral("/api/client/app-version"), {{"drop", true}});
    rig.backend.control({{"cmd", "version"}, {"reply", {{"latest_version", "9.0.0"}}}});
    LevelLog log;

    await(rig.app.init().autoCheckUpdate());

    EXPECT_TRUE(rig.host.dialogs.isEmpty());
    EXPECT_EQ(log.count(QStringLiteral("checkAppVersionConfig failed"), LogLevel::warning), 1);
}

} // namespace
} // namespace velyn::test
