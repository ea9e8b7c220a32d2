/*
 * Builds the welcome page and the home page and ties their callbacks to the controller and the
 * screens' services. Both pages need to switch to other top-level pages, but their callbacks must
 * be given before the page itself exists. A small shared handle closes that gap: it is captured
 * empty, filled once the page has been constructed, and looked up when a callback runs. The
 * controller and services are captured by reference and must outlive the pages.
 */
#include "wiring/program_pages.h"

#include "account/auth_service.h"
#include "account/web_links.h"
#include "app_controller.h"
#include "common/detached.h"
#include "home_shell.h"
#include "init_controller_ext.h"
#include "invite/invite_nav_button.h"
#include "invite/invite_program.h"
#include "screen_services.h"
#include "state/account_providers.h"
#include "storage/preferences.h"
#include "system_controller_ext.h"
#include "top_level_pages.h"
#include "welcome_page.h"
#include "wiring/program_dashboard.h"
#include "wiring/program_settings.h"

#include <QPointer>

#include <memory>

namespace velyn {

namespace {

// A page's way to the page host, known only once the page exists; a page that has gone moves nothing.
class PageHandle {
public:
    // Writes through the shared pointer, so copies of the handle captured earlier see the page
    // too.
    void set(QWidget* page) { *m_page = page; }

    // The page host is looked up at each call, and the result may be null, so callers test it.
    TopLevelPages* pages() const { return *m_page ? TopLevelPages::of(*m_page) : nullptr; }

private:
    // The outer pointer is shared by all copies of the handle; the inner QPointer turns null by
    // itself when the page is deleted.
    std::shared_ptr<QPointer<QWidget>> m_page = std::make_shared<QPointer<QWidget>>();
};

// Every status other than banned is shown as expired, so callers should pass only statuses that
// make the account invalid.
void showInvalidAccount(const PageHandle& handle, AccountStatus status) {
    if (TopLevelPages* pages = handle.pages())
        pages->showInvalidAccount(status == AccountStatus::banned ? InvalidAccountReason::banned
                                                                  : InvalidAccountReason::expired);
}

} // namespace

QWidget* makeWelcomePage(ScreenServices& screens, AppController& app) {
    PageHandle handle;
    AuthService& auth = screens.auth();
    SignInServices services{
        .state = screens.ref(),
        .preferences = preferences(),
        .accountStatus = screens.accountStatus(),
        .login = [&auth](QString email, QString password) { return auth.login(email, password); },
        .fetchSubscription = [&auth] { return auth.fetchSubscription(); },
        .saveSubscription = [&app](SubscriptionResponse response) {
            return app.init().keepSubscription(std::move(response));
        },
        .leave =
            [handle](SignInDestination destination) {
                // Home is handled first and returns; of the remaining destinations, banned keeps
                // its reason and anything else is shown as expired.
                if (destination == SignInDestination::home) {
                    if (TopLevelPages* pages = handle.pages())
                        pages->showHome();
                    return;
                }
                showInvalidAccount(handle, destination == SignInDestination::banned ? AccountStatus::banned
                                                                                    : AccountStatus::expired);
            },
        .openRegisterPage = [] { runDetached(openRegisterPage(), QStringLiteral("register page")); },
    };
    auto* page = new WelcomePage(std::move(services));
    // Until this line the callbacks find no page, so a leave called during construction would do
    // nothing.
    handle.set(page);
    return page;
}

QWidget* makeHomePage(ScreenServices& screens, AppController& app) {
    PageHandle handle;
    VelynHome::Services services;
    services.backOrExit = [&app] { return app.system().handleBackOrExit(); };
    // Called with a tab to get its widget, so the tabs are built on request and not together with
    // the page.
    services.pageFor = [&app, &screens](VelynHome::HomeTab tab) -> QWidget* {
        switch (tab) {
        case VelynHome::HomeTab::dashboard:
            return makeDashboardTab(app, screens);
        case VelynHome::HomeTab::invitation:
            return makeInviteTab(screens.auth());
        case VelynHome::HomeTab::settings:
            return makeSettingsTab(app, screens, programSettingsPages(app));
        }
        // Reached only for a value outside the three tabs, since each case returns.
        return nullptr;
    };
    // Passed as pointers to the screens' own notifiers, so the page follows later changes of
    // sign-in and account status.
    services.authState = &screens.authState();
    services.accountStatus = &screens.accountStatus();
    services.toWelcome = [handle] {
        if (TopLevelPages* pages = handle.pages())
            pages->showWelcome();
    };
    services.toInvalidAccount = [handle](AccountStatus status) { showInvalidAccount(handle, status); };
    services.invitationEntry = inviteNavEntry(clientInfoNotifier(), inviteBadgeMemory());
    auto* page = new VelynHome(std::move(services));
    handle.set(page);
    return page;
}

} // namespace velyn
