// A move between top-level pages replaces the whole history: the pages, dialogs and sheets opened over the
// page that leaves go with it, and whoever opened them gets no result.

#include "screens/screen_harness.h"

#include "home_shell.h"
#include "splash_page.h"
#include "state/app_state_providers.h"
#include "widgets/common_dialog.h"
#include "widgets/navigator.h"
#include "widgets/sheets.h"

#include <QLabel>

#include <memory>

namespace velyn::test {
namespace {

using namespace std::chrono_literals;

// An opening that ended without a result and one still waiting both have an empty value, so done
// is what tells them apart.
struct Opened {
    bool done = false;
    std::optional<QString> value;
};

// Takes both arguments by value because the coroutine outlives the call: its frame keeps the task
// and its own share of the record, even after the fixture clears its list.
QCoro::Task<void> recordInto(QCoro::Task<std::optional<QString>> task, std::shared_ptr<Opened> opened) {
    opened->value = co_await std::move(task);
    opened->done = true;
}

QWidget* content(const QString& text) {
    return new QLabel(text);
}

class TopLevelHistoryTest : public ::testing::Test {
protected:
    ScreenHarness::Options homeWiredToThePages() {
        ScreenHarness::Options options;
        // Runs when the home page is asked for. The options are built before the harness exists,
        // so the callbacks capture the fixture and read its harness pointer only when they are
        // called.
        options.homePage = [this](ScreenServices& screens) -> QWidget* {
            VelynHome::Services services;
            services.backOrExit = []() -> QCoro::Task<void> { co_return; };
            services.pageFor = [](VelynHome::HomeTab tab) { return VelynHome::placeholderPage(tab); };
            services.authState = &screens.authState();
            services.accountStatus = &screens.accountStatus();
            services.toWelcome = [this] { harness->pages->showWelcome(); };
            services.toInvalidAccount = [this](AccountStatus status) {
                // Every status but banned maps to expired, so the expired test passes through the
                // second branch.
                harness->pages->showInvalidAccount(status == AccountStatus::banned
                                                       ? InvalidAccountReason::banned
                                                       : InvalidAccountReason::expired);
            };
            return new VelynHome(std::move(services));
        };
        return options;
    }

    // A settings-like page, a dialog over it and a sheet over that, as a user may leave them open.
    void openThreeLayers() {
        // The page and the sheet are opened from the page that will leave, while the dialog goes
        // to the overlay directly, so both ways of opening are covered.
        QWidget& context = *harness->pages->current();
        opened.clear();
        const auto record = [this](QCoro::Task<std::optional<QString>> task) {
            auto outcome = std::make_shared<Opened>();
            recordInto(std::move(task), outcome);
            opened.push_back(outcome);
        };
        record(BaseNavigator::push<QString>(context, content(QStringLiteral("page"))));
        record(showCommonDialog<QString>(*harness->overlay, content(QStringLiteral("dialog"))));
        record(showSheet<QString>(context, [](SheetType) { return content(QStringLiteral("sheet")); }));
        harness->settle();
        // Guards the later check for an empty overlay, which would prove nothing had the layers
        // never opened. A failure here returns from this helper only; the calling test goes on.
        ASSERT_EQ(harness->overlay->layers().size(), 3);
    }

    void expectTheHistoryReplaced(const QString& page) {
        // Read before settling, since the new page must be current at once; the layers may take
        // until the harness settles to go.
        EXPECT_EQ(harness->currentPageName(), page);
        harness->settle();
        EXPECT_TRUE(harness->overlay->layers().isEmpty()) << "a layer of the old page stays over the new one";
        EXPECT_FALSE(harness->overlay->isVisible());
        for (const auto& record : opened) {
            EXPECT_TRUE(record->done) << "an opener was left waiting";
            EXPECT_EQ(record->value, std::nullopt);
        }
        EXPECT_TRUE(harness->pages->current()->isVisible());
    }

    // Null until a test creates it, as the tests need different options.
    std::unique_ptr<ScreenHarness> harness;
    std::vector<std::shared_ptr<Opened>> opened;
};

TEST_F(TopLevelHistoryTest, TheSplashLeavingForTheWelcomePageTakesItsLayers) {
    harness = std::make_unique<ScreenHarness>();
    harness->pages->show(new SplashPage(harness->services));
    harness->flush();
    openThreeLayers();

    // Start-up completing makes the splash leave 300 ms later, which the tick below reaches
    // exactly.
    harness->services.container.notifier(initProvider).setState(true);
    harness->tick(300ms);
    expectTheHistoryReplaced(QStringLiteral("welcome"));
}

TEST_F(TopLevelHistoryTest, AnAccountFoundExpiredTakesTheHomeShellsLayers) {
    harness = std::make_unique<ScreenHarness>(homeWiredToThePages());
    harness->signIn();
    harness->pages->showHome();
    harness->settle();
    openThreeLayers();

    // No page is requested here: the shell has to notice the status and call toInvalidAccount
    // itself.
    harness->services.status.setExpired();
    harness->flush();
    expectTheHistoryReplaced(QStringLiteral("invalidAccount"));
}

TEST_F(TopLevelHistoryTest, SigningOutTakesTheHomeShellsLayers) {
    harness = std::make_unique<ScreenHarness>(homeWiredToThePages());
    harness->signIn();
    harness->pages->showHome();
    harness->settle();
    openThreeLayers();

    // Here too the shell has to react, this time to the sign-in state, through toWelcome.
    harness->signOut();
    harness->flush();
    expectTheHistoryReplaced(QStringLiteral("welcome"));
}

} // namespace
} // namespace velyn::test
