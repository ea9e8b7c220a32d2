#pragma once

#include "account/account_models.h"
#include "common/lifetime.h"
#include "common/notifier.h"
#include "home/home_style.h"
#include "home/nav_bar.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

class QStackedWidget;

namespace velyn {

class CommonPopScope;

namespace home {
class HomeNavBar;
}

// The page of a signed-in user with a usable account: the three tabs (dashboard, invitation, settings) in a
// frame with a side bar at 500 px and wider and a bottom bar below that. All three tab views are built at
// once and kept while hidden; crossing the width threshold builds the frame and its views anew, on the same
// tab. The selected tab lives only here and starts on the dashboard. A back request never pops this page: it
// returns to the dashboard first, then asks the program to go back or exit.
class VelynHome final : public QWidget {
    Q_OBJECT
public:
    using HomeTab = home::HomeTab;

    // What the shell is given instead of reaching for the controller itself.
    struct Services {
        // The controller's back-or-exit operation (hides the window or runs the exit, unless back is
        // blocked).
        std::function<QCoro::Task<void>()> backOrExit;
        // Builds a tab's view; none (or a null answer) shows a placeholder with the tab's name.
        std::function<QWidget*(HomeTab)> pageFor;
        // The sign-in and account states, heard while the page lives; the states found when it is built
        // are not acted on. None: no reactions.
        Notifier<AuthStatus>* authState = nullptr;
        Notifier<AccountStatus>* accountStatus = nullptr;
        // Leaving the page: for the welcome page once signed out, for the invalid-account view once the
        // account is banned or expired. The caller replaces the whole history.
        std::function<void()> toWelcome;
        std::function<void(AccountStatus)> toInvalidAccount;
        // The invitation tab's own entry in the bars; none: a plain item stands in.
        home::NavEntryFactory invitationEntry;
    };

    explicit VelynHome(Services services, QWidget* parent = nullptr);
    ~VelynHome() override;

    HomeTab selectedTab() const { return m_selected; }
    void selectTab(HomeTab tab);

    bool usesSideBar() const { return m_sideBar; }
    // The frame is built for the width the page is first given (at its first resize or show), so these
    // are none before that.
    home::HomeNavBar* bar() const { return m_bar; }
    // The view of a tab in the current frame.
    QWidget* pageOf(HomeTab tab) const { return m_pages[std::size_t(tab)]; }

    // A back request; never lets the page go (always false).
    QCoro::Task<bool> handleBack();

    // The stand-in view of a tab whose own view is not there yet: its name on the page background.
    static QWidget* placeholderPage(HomeTab tab);

signals:
    void selectedTabChanged(VelynHome::HomeTab tab);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build(bool sideBar);
    QWidget* makePage(HomeTab tab) const;

    Services m_services;
    HomeTab m_selected = HomeTab::dashboard;
    bool m_sideBar = false;
    bool m_built = false;
    CommonPopScope* m_scope = nullptr;
    QWidget* m_frame = nullptr;
    QPointer<QWidget> m_body;
    home::HomeNavBar* m_bar = nullptr;
    QStackedWidget* m_stack = nullptr;
    std::array<QWidget*, home::kHomeTabCount> m_pages{};
    Subscription m_authSubscription;
    Subscription m_accountSubscription;
    OwnerLifetime m_lifetime; // last: ends before the members a resumed back request could touch
};

} // namespace velyn
