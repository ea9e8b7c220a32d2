#pragma once

#include "support/ui_flush.h"

#include "common/completer.h"
#include "home/nav_bar.h"
#include "home_shell.h"
#include "l10n/app_localizations.h"
#include "widgets/ui_clock.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace velyn::test {

// A shown home shell of a given size on the manual clock, with a back-or-exit operation that counts its
// calls and, when asked to, waits until the test lets it finish.
class HomeShellTest : public ::testing::Test {
protected:
    using HomeTab = VelynHome::HomeTab;

    void SetUp() override {
        AppLocalizations::load(MessageLocale{QStringLiteral("en"), std::nullopt, std::nullopt});
    }

    void TearDown() override {
        home.reset();
        flush();
        clock.advance(std::chrono::milliseconds(1000));
        flush();
    }

    void show(int width, int height = 700) {
        VelynHome::Services services;
        services.backOrExit = [this]() -> QCoro::Task<void> {
            ++backOrExitCalls;
            if (holdBackOrExit)
                co_await pendingBack.future();
        };
        services.pageFor = [this](HomeTab tab) {
            ++pagesBuilt;
            return VelynHome::placeholderPage(tab);
        };
        services.authState = &authState;
        services.accountStatus = &accountStatus;
        services.toWelcome = [this] { ++welcomeMoves; };
        services.toInvalidAccount = [this](AccountStatus status) { invalidMoves.append(status); };
        home = std::make_unique<VelynHome>(std::move(services));
        home->resize(width, height);
        home->show();
        flush();
    }

    void resize(int width, int height = 700) {
        home->resize(width, height);
        flush();
    }

    static void flush() { flushQueued(); }

    void tick(std::chrono::milliseconds by) {
        flush();
        clock.advance(by);
    }

    home::HomeNavItem& item(HomeTab tab) const { return home->bar()->item(tab); }

    void tap(HomeTab tab) {
        home::HomeNavItem& target = item(tab);
        QTest::mouseClick(&target, Qt::LeftButton, Qt::NoModifier, target.rect().center());
        flush();
    }

    // The tab whose view the page area shows.
    std::optional<HomeTab> shownTab() const {
        for (int i = 0; i < home::kHomeTabCount; ++i) {
            if (home->pageOf(HomeTab(i))->isVisible())
                return HomeTab(i);
        }
        return std::nullopt;
    }

    ManualUiClock clock; // first: outlives every timer and animation
    Notifier<AuthStatus> authState{AuthStatus::authenticated};
    Notifier<AccountStatus> accountStatus{AccountStatus::normal};
    int welcomeMoves = 0;
    QList<AccountStatus> invalidMoves;
    std::unique_ptr<VelynHome> home;
    int backOrExitCalls = 0;
    int pagesBuilt = 0;
    bool holdBackOrExit = false;
    Completer<void> pendingBack;
};

} // namespace velyn::test
