/*
 * Tests when the invitation entry of the home bar shows its badge and how a tap hides it. Client
 * information is pushed through a Notifier; the entry compares its badge id with the one held by
 * InviteBadgeMemory, and a tap writes the current id to an in-memory preferences store. The store
 * belongs to the fixture and outlives each memory, so restart followed by showShell plays a second
 * run of the program. The shell is built on the current memory and has to go before that memory is
 * replaced.
 */
#include "account/fakes.h"
#include "screens/home_fixture.h"

#include "invite/invite_badge.h"
#include "invite/invite_nav_button.h"
#include "storage/preferences.h"

#include <QTest>

namespace velyn::test {
namespace {

// All three keys are written each time, so an omitted tooltip arrives as an empty string and not
// as an absent key.
ClientInfo badgeInfo(const QString& badge, const QString& badgeId, const QString& tooltip = {}) {
    return ClientInfo(
        Json{{"invite",
              Json{{"badge", toStd(badge)}, {"badge_id", toStd(badgeId)}, {"tooltip", toStd(tooltip)}}}});
}

// The home shell with the invitation entry over a badge memory; `restart` starts a new memory (a new run
// of the program) on the same preferences store.
class InviteBadgeTest : public HomeShellTest {
protected:
    void SetUp() override {
        HomeShellTest::SetUp();
        restart();
    }

    void restart() {
        // The shell goes first, since its invitation entry works on the memory that is replaced
        // below.
        home.reset();
        flush();
        memory = std::make_unique<InviteBadgeMemory>(store.opener());
    }

    // The width picks the bar: 420 gives the bottom bar and 800 the side bar. The tab pages are
    // placeholders; the invitation entry is the part under test.
    void showShell(int width) {
        VelynHome::Services services;
        services.backOrExit = []() -> QCoro::Task<void> { co_return; };
        services.pageFor = [](HomeTab tab) { return VelynHome::placeholderPage(tab); };
        services.invitationEntry = inviteNavEntry(clientInfo, *memory);
        home = std::make_unique<VelynHome>(std::move(services));
        home->resize(width, 700);
        home->show();
        flush();
    }

    // Looked up on each call, because crossing to the other bar builds a new button and a kept
    // reference would go stale.
    InviteNavButton& entry() const {
        return *qobject_cast<InviteNavButton*>(home->bar()->entry(HomeTab::invitation));
    }

    void tapEntry() {
        QTest::mouseClick(&entry(), Qt::LeftButton, Qt::NoModifier, entry().rect().center());
        flush();
    }

    // Reads the map behind the store directly. When nothing was written the result is a null
    // QString, which compares equal to "".
    QString stored() const {
        return store.values.value(QString::fromLatin1(PreferenceKeys::inviteBadgeSeen));
    }

    MemoryStringPreferences store;
    Notifier<std::optional<ClientInfo>> clientInfo{std::nullopt};
    std::unique_ptr<InviteBadgeMemory> memory;
};

TEST_F(InviteBadgeTest, ABadgeShowsUntilTappedAndStaysHiddenAcrossARestartUntilANewId) {
    clientInfo.setState(badgeInfo("NEW", "b1", "邀请好友，双方各得 7 天"));
    showShell(420);
    EXPECT_EQ(entry().form(), home::NavForm::bottomBar);
    EXPECT_EQ(entry().badgeText(), "NEW");
    EXPECT_EQ(entry().toolTip(), "邀请好友，双方各得 7 天");

    tapEntry();
    EXPECT_EQ(home->selectedTab(), HomeTab::invitation);
    EXPECT_TRUE(entry().isSelected());
    EXPECT_EQ(entry().badgeText(), "");
    EXPECT_EQ(stored(), "b1");

    restart();
    showShell(800);
    EXPECT_EQ(entry().form(), home::NavForm::sideBar);
    EXPECT_EQ(entry().toolTip(), ""); // the side bar shows no tooltip
    EXPECT_EQ(entry().badgeText(), "");

    // The shell stays open here: new client information reaches the entry through the notifier,
    // and b2 differs from the stored b1, so the badge is back at once.
    clientInfo.setState(badgeInfo("HOT", "b2"));
    EXPECT_EQ(entry().badgeText(), "HOT");
    tapEntry();
    EXPECT_EQ(entry().badgeText(), "");
    EXPECT_EQ(stored(), "b2");
}

TEST_F(InviteBadgeTest, WhenABadgeShows) {
    struct Case {
        QString badge, id;
        // No value means the store has not been read yet; an empty string means it was read and
        // held nothing. The first hides the badge, the second lets it show.
        std::optional<QString> seen;
        bool shows;
    };
    // A badge needs a text, a seen value that has been read, and an id different from it: seen ""
    // against "b1" shows, "b1" against "b1" does not.
    const std::vector<Case> cases = {
        {"NEW", "b1", QString(), true},     {"NEW", "b1", QString("b1"), false},
        {"NEW", "b1", std::nullopt, false}, // not read yet
        {"NEW", "", QString(), false},      // the empty seen value equals the empty id
        {"", "b1", QString(), false},       {"NEW", "b2", QString("b1"), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inviteBadgeShows(inviteBadgeTexts(badgeInfo(c.badge, c.id)), c.seen), c.shows)
            << c.badge.toStdString() << "/" << c.id.toStdString();
    // Without client information, or with values of the wrong kind: nothing.
    EXPECT_FALSE(inviteBadgeShows(inviteBadgeTexts(std::nullopt), QString()));
    const ClientInfo wrong(Json{{"invite", Json{{"badge", 5}, {"badge_id", true}}}});
    EXPECT_EQ(inviteBadgeTexts(wrong).badge, "");
}

TEST_F(InviteBadgeTest, NoBadgeBeforeTheStoredValueIsRead) {
    // The lambda captures a copy of the completer, yet completing the original releases it, so
    // copies share one state.
    Completer<void> opened;
    memory = std::make_unique<InviteBadgeMemory>([this, opened]() -> QCoro::Task<StringPreferences*> {
        co_await opened;
        co_return &store;
    });
    clientInfo.setState(badgeInfo("NEW", "b1"));
    showShell(420);
    EXPECT_EQ(entry().badgeText(), "");
    opened.complete();
    flush();
    EXPECT_EQ(entry().badgeText(), "NEW");
}

TEST_F(InviteBadgeTest, AnEmptyBadgeTextStillStoresItsIdOnATap) {
    clientInfo.setState(badgeInfo("", "b7"));
    showShell(420);
    EXPECT_EQ(entry().badgeText(), "");
    tapEntry();
    // The id is stored even though no text was visible. A text arriving later under b7 would stay
    // hidden, because the seen value equals the id.
    EXPECT_EQ(stored(), "b7");
}

TEST_F(InviteBadgeTest, AnUnreadableStoreShowsTheBadgeAndAFailedWriteHidesItForThisRunOnly) {
    // A read that fails counts as nothing seen, unlike a read still pending, so the badge shows.
    store.failReads = true;
    clientInfo.setState(badgeInfo("NEW", "b1"));
    showShell(420);
    EXPECT_EQ(entry().badgeText(), "NEW");

    store.failReads = false;
    // The tap hides the badge through the memory although the write fails. The store never gets
    // b1, so the memory made by restart finds nothing and the badge returns.
    store.failWrites = true;
    tapEntry();
    EXPECT_EQ(entry().badgeText(), "");
    EXPECT_EQ(stored(), "");

    store.failWrites = false;
    restart();
    showShell(420);
    EXPECT_EQ(entry().badgeText(), "NEW");
}

TEST_F(InviteBadgeTest, BothBarsFollowOneMemory) {
    clientInfo.setState(badgeInfo("NEW", "b1"));
    showShell(800);
    EXPECT_EQ(entry().badgeText(), "NEW");
    tapEntry();
    resize(420); // the bottom bar, built anew, reads the same memory
    EXPECT_EQ(entry().form(), home::NavForm::bottomBar);
    EXPECT_EQ(entry().badgeText(), "");
    EXPECT_TRUE(entry().isSelected());
}

} // namespace
} // namespace velyn::test
