/*
 * Exercises the subscription sheet and the raw source page against a recording fake of the
 * settings services. A refresh goes from the button to a download, then to a save, and ends in a
 * message; the fake counts the downloads and saves, can fail either one, and can hold the download
 * at a gate. The sheet shows the profiles in profilesProvider, so a successful save shows only
 * because the fake's onSave puts a profile there. The raw page follows the current profile id and
 * reads that profile's text from the fake.
 */
#include "views/settings/settings_fixture.h"

#include "common/error_text.h"
#include "settings/profiles/profile_management_view.h"
#include "settings/profiles/raw_subscription_source_view.h"
#include "state/derived_providers.h"
#include "state/profile_inputs.h"
#include "widgets/sheets.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextEdit>

namespace velyn::test {
namespace {

using namespace std::chrono_literals;

// Makes a profile with just the fields these tests look at; without a date, the sheet has no
// update time to show.
Profile profileWith(qint64 id, const QString& label, std::optional<QDateTime> updated) {
    Profile profile;
    profile.id = id;
    profile.label = label;
    profile.lastUpdateDate = updated;
    return profile;
}

class ProfileManagementTest : public SettingsTest {
protected:
    // The sheet as the settings tile opens it.
    ProfileManagementView* openSheet() {
        openView();
        click(view->tile(QStringLiteral("Subscriptions")));
        settle();
        sheet = find<ProfileManagementView>(QStringLiteral("profileManagement"));
        // A fatal assertion is not possible here, because it returns without a value and this
        // method has to return the sheet.
        EXPECT_NE(sheet, nullptr);
        return sheet;
    }
    // Replaces the whole list, so profiles from an earlier call are gone.
    void setProfiles(QList<Profile> profiles) { fake.container.notifier(profilesProvider).setState(std::move(profiles)); }

    ProfileManagementView* sheet = nullptr;
};

TEST_F(ProfileManagementTest, DatesShowAsYearMonthDayHourMinute) {
    // Seconds are cut off, not rounded: 09:07:59 shows as 09:07. Month, day, hour and minute are
    // padded to two digits.
    EXPECT_EQ(ProfileManagementView::formatDate(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 59))),
              QStringLiteral("2024-03-05 09:07"));
    // The year is not padded, so 987 stays at three digits.
    EXPECT_EQ(ProfileManagementView::formatDate(QDateTime(QDate(987, 12, 31), QTime(23, 0))),
              QStringLiteral("987-12-31 23:00"));
}

TEST_F(ProfileManagementTest, WithoutAProfileItAsksForARefreshAndASuccessfulRefreshShowsTheProfile) {
    openSheet();
    EXPECT_TRUE(sheet->showsAccountCard());
    // The first two texts belong to the account card, the rest to the subscription. Later checks
    // use mid(2) to skip the card.
    EXPECT_EQ(sheet->shownTexts(), (QStringList{QStringLiteral("demo@velyn.example"), QStringLiteral("已登录"),
                                                QStringLiteral("还没有订阅"), QStringLiteral("点击刷新获取节点")}));
    const QDateTime saved(QDate(2025, 1, 1), QTime(8, 30));
    // Stands in for the effect of a real save. It has to be set before the click, because without
    // a gate the refresh runs to its end within the click.
    fake.onSave = [&] { setProfiles({profileWith(7, QStringLiteral("Velyn"), saved)}); };
    click(sheet->refreshButton());
    EXPECT_EQ(fake.fetches, 1);
    EXPECT_EQ(fake.savedContent, QStringLiteral("proxies: []\n"));
    EXPECT_EQ(fake.messages, QStringList{QStringLiteral("订阅已刷新")});
    EXPECT_EQ(sheet->shownTexts().mid(2), (QStringList{QStringLiteral("订阅有效"), QStringLiteral("Velyn"),
                                                       QStringLiteral("更新于：2025-01-01 08:30")}));
    EXPECT_FALSE(sheet->isRefreshing());
    EXPECT_TRUE(sheet->refreshButton()->isEnabled());
    EXPECT_EQ(sheet->refreshButton()->text(), QStringLiteral("刷新订阅"));
}

TEST_F(ProfileManagementTest, AProfileWithoutLabelOrTimeShowsOnlyThatItIsValid) {
    // Only the valid line may appear: the empty label and the missing date add no text, and
    // neither does the label of the second profile.
    setProfiles({profileWith(1, QString(), std::nullopt), profileWith(2, QStringLiteral("second"), std::nullopt)});
    // Without an email there is no account card, so the list of texts starts directly with the
    // subscription and needs no mid(2).
    fake.email.reset();
    openSheet();
    EXPECT_FALSE(sheet->showsAccountCard());
    EXPECT_EQ(sheet->shownTexts(), QStringList{QStringLiteral("订阅有效")});
}

TEST_F(ProfileManagementTest, FailuresShowTheirUserTextAndLeaveTheButtonReady) {
    // Each case names one fault, a function that sets it up in the fake, and the message expected
    // after the common prefix.
    struct Case {
        const char* name;
        std::function<void(RecordingSettings&)> arrange;
        QString shown;
    };
    const Case cases[] = {
        {"signed out: nothing downloaded", [](RecordingSettings& f) { f.subscription.reset(); },
         QStringLiteral("刷新失败：订阅内容为空，请稍后重试")},
        {"empty content", [](RecordingSettings& f) { f.subscription = SubscriptionResponse{QString(), 0}; },
         QStringLiteral("刷新失败：订阅内容为空，请稍后重试")},
        {"an account failure",
         [](RecordingSettings& f) {
             // The text carried by a subscription error is shown as it is, directly after the
             // prefix.
             f.fetchFailure = std::make_exception_ptr(
                 SubscriptionException(SubscriptionErrorCode::unauthorized, QStringLiteral("订阅链接已重置，请重新登录")));
         },
         QStringLiteral("刷新失败：订阅链接已重置，请重新登录")},
        {"an address that is not http(s)",
         [](RecordingSettings& f) {
             // Here the exception already carries a text that went through zhError, and the
             // message has to contain it once, unchanged.
             f.fetchFailure = std::make_exception_ptr(SubscriptionException(
                 SubscriptionErrorCode::network, zhError(QStringLiteral("Invalid address: scheme file"))));
         },
         QStringLiteral("刷新失败：") + zhError(QStringLiteral("Invalid address: scheme file"))},
        {"a plain user text",
         [](RecordingSettings& f) {
             // A UserFacingError is already worded for the user, so its text passes through
             // unchanged.
             f.fetchFailure = std::make_exception_ptr(UserFacingError(QStringLiteral("订阅暂时不可用（502），请稍后再试")));
         },
         QStringLiteral("刷新失败：订阅暂时不可用（502），请稍后再试")},
        {"a file the core refuses",
         [](RecordingSettings& f) {
             // A plain runtime_error carries a raw text, and the message shows what zhError makes
             // of it. This is the one case that fails in the save and not in the download.
             f.saveFailure = std::make_exception_ptr(std::runtime_error("yaml: line 3: mapping values are not allowed"));
         },
         QStringLiteral("刷新失败：") + zhError(QStringLiteral("yaml: line 3: mapping values are not allowed"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake is shared by all cases, so each starts from a good download with no failures
        // and breaks one thing. Without this, the fault of the case before would still be in
        // place.
        fake.subscription = SubscriptionResponse{QStringLiteral("proxies: []\n"), 0};
        fake.fetchFailure = nullptr;
        fake.saveFailure = nullptr;
        fake.messages.clear();
        c.arrange(fake);
        // Opened once and then reused, so each later case also shows that the sheet can refresh
        // again after a failure.
        if (!sheet)
            openSheet();
        click(sheet->refreshButton());
        EXPECT_EQ(fake.messages, QStringList{c.shown});
        EXPECT_TRUE(fake.savedContent.isEmpty()) << "nothing stored";
        EXPECT_FALSE(sheet->isRefreshing());
        EXPECT_TRUE(sheet->refreshButton()->isEnabled());
        // The profile list is still empty, so the sheet goes on asking for a refresh.
        EXPECT_EQ(sheet->shownTexts().mid(2), (QStringList{QStringLiteral("还没有订阅"), QStringLiteral("点击刷新获取节点")}));
    }
}

TEST_F(ProfileManagementTest, ARefreshInProgressIsBusyAndTakesNoSecondTap) {
    openSheet();
    // With a gate in place the download waits until complete is called, which keeps the refresh in
    // its busy state for the checks. The gate has to exist before the click that starts the
    // download.
    fake.fetchGate.emplace();
    click(sheet->refreshButton());
    EXPECT_TRUE(sheet->isRefreshing());
    EXPECT_TRUE(sheet->refreshButton()->isBusy());
    EXPECT_FALSE(sheet->refreshButton()->isEnabled());
    EXPECT_EQ(sheet->refreshButton()->text(), QStringLiteral("正在刷新…"));
    // Clicks the disabled button once more; the count of downloads has to stay at 1.
    QTest::mouseClick(sheet->refreshButton(), Qt::LeftButton);
    flush();
    EXPECT_EQ(fake.fetches, 1);
    // Lets the waiting download return. The rest of the refresh runs in the flush that follows.
    fake.fetchGate->complete();
    flush();
    EXPECT_FALSE(sheet->isRefreshing());
    EXPECT_EQ(fake.saves, 1);
    // Unchanged content is saved again (the save itself skips it) and confirmed again.
    fake.fetchGate.reset();
    // With the gate removed, this refresh finishes within the click, so its results can be checked
    // at once.
    click(sheet->refreshButton());
    EXPECT_EQ(fake.saves, 2);
    EXPECT_EQ(fake.messages, (QStringList{QStringLiteral("订阅已刷新"), QStringLiteral("订阅已刷新")}));
}

TEST_F(ProfileManagementTest, ClosingTheSheetDuringARefreshLetsItFinishWithoutAMessage) {
    openSheet();
    fake.fetchGate.emplace();
    click(sheet->refreshButton());
    // Closes the sheet while the download still waits. After this the sheet pointer must not be
    // used, so the checks that follow look only at the fake.
    overlay->topLayer()->dismiss();
    settle();
    EXPECT_EQ(find<ProfileManagementView>(QStringLiteral("profileManagement")), nullptr);
    // The refresh resumes here with its view already gone, so what comes after the download must
    // not depend on the view.
    fake.fetchGate->complete();
    flush();
    EXPECT_EQ(fake.saves, 1) << "the save goes on";
    EXPECT_TRUE(fake.messages.isEmpty());
}

TEST_F(ProfileManagementTest, ASignInOrOutWhileOpenRebuildsTheAccountCard) {
    openSheet();
    // The email is cleared before the status changes, so a rebuild set off by that change finds no
    // address to show.
    fake.email.reset();
    fake.authState.setState(AuthStatus::unauthenticated);
    EXPECT_FALSE(sheet->showsAccountCard());
}

// ---- Raw subscription source

class RawSourceTest : public SettingsTest {
protected:
    RawSubscriptionSourceView* openPage() { return page = addPage<RawSubscriptionSourceView>(); }
    void makeCurrent(const Profile& profile) {
        fake.container.notifier(profilesProvider).update([&](QList<Profile> list) {
            // Drops an entry with the same id before appending, so the list never holds two
            // profiles with that id. The replaced profile moves to the end.
            list.removeIf([&](const Profile& p) { return p.id == profile.id; });
            list.append(profile);
            return list;
        });
        // Set after the list, so that the id already has its profile when listeners react to it.
        fake.container.notifier(currentProfileIdProvider).setState(profile.id);
    }
    RawSubscriptionSourceView* page = nullptr;
};

TEST_F(RawSourceTest, ItShowsTheCurrentProfilesTextOrThatThereIsNone) {
    using Showing = RawSubscriptionSourceView::Showing;
    openPage();
    EXPECT_EQ(page->showing(), Showing::empty) << "no current profile";
    EXPECT_EQ(find<QLabel>(QStringLiteral("rawEmpty"))->text(), QStringLiteral("No subscription content"));

    // The fake's texts are keyed by profile id. Profile 2 gets none below, which is how it comes
    // to have an empty file.
    fake.profileTexts.insert(1, QStringLiteral("mixed-port: 7890\nproxies: []\n"));
    makeCurrent(profileWith(1, QStringLiteral("one"), std::nullopt));
    flush();
    EXPECT_EQ(page->showing(), Showing::text);
    EXPECT_EQ(page->shownText(), QStringLiteral("mixed-port: 7890\nproxies: []\n"));

    // Another current profile is read anew; an empty file shows as none.
    makeCurrent(profileWith(2, QStringLiteral("two"), std::nullopt));
    flush();
    EXPECT_EQ(page->showing(), Showing::empty);

    // Profile 1 still has its text in the fake, so the empty page below comes from the failed read
    // and not from a missing text.
    fake.readFailure = std::make_exception_ptr(std::runtime_error("permission denied"));
    makeCurrent(profileWith(1, QStringLiteral("one again"), std::nullopt));
    flush();
    EXPECT_EQ(page->showing(), Showing::empty) << "a failed read shows like an empty file";
}

TEST_F(RawSourceTest, LinesStand1Point4TimesTheFontsHeightApart) {
    fake.profileTexts.insert(1, QStringLiteral("mixed-port: 7890\nproxies: []\nrules: []"));
    openPage();
    makeCurrent(profileWith(1, QStringLiteral("one"), std::nullopt));
    flush();
    auto* text = find<QTextEdit>(QStringLiteral("rawText"));
    ASSERT_NE(text, nullptr);
    QTextDocument& document = *text->document();
    // A fixed width makes the layout independent of the widget's size, and these short lines are
    // not meant to wrap at it.
    document.setTextWidth(400);
    const QTextBlock second = document.firstBlock().next();
    // Measures from the top of the first block to the top of the second, which includes the line
    // spacing. With a font height of 15, the step should be 21, and 20 to 22 passes.
    const qreal step = document.documentLayout()->blockBoundingRect(second).top() -
                       document.documentLayout()->blockBoundingRect(document.firstBlock()).top();
    EXPECT_NEAR(step, 1.4 * QFontMetricsF(text->font()).height(), 1.0);
}

TEST_F(RawSourceTest, TheDeveloperTileOpensIt) {
    // Developer mode is switched on before the view opens, so the developer tile is there to be
    // clicked.
    fake.container.notifier(appSettingProvider).update([](AppSettingProps p) {
        p.developerMode = true;
        return p;
    });
    openView();
    click(view->tile(QStringLiteral("Raw subscription source")));
    settle();
    EXPECT_NE(find<RawSubscriptionSourceView>(QStringLiteral("rawSubscriptionSource")), nullptr);
}

} // namespace
} // namespace velyn::test
