#pragma once

#include "account/account_models.h"
#include "common/notifier.h"
#include "storage/string_preferences.h"

#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace velyn {

class AccountStatusNotifier;
class AppController;
class AuthService;
class ProviderContainer;
class VelynAuthService;

// Where screens put text for the user to paste: the system clipboard, unless a test installed another.
class TextClipboard {
public:
    virtual ~TextClipboard() = default;
    virtual void setText(const QString& text) = 0;
};

TextClipboard& textClipboard();
void setTextClipboard(TextClipboard* clipboard); // none: back to the system's

// Writes one line to the console (stdout), outside the logger: the screens' own "[Velyn] ..." lines.
void printConsoleLine(const QString& line);

// What the account, shell and settings screens reach of the program. Each screen is handed one when it is
// built: the root view makes the program's (`AppScreenServices`), tests make their own
// (tests/screens/screen_harness.h). Screens read state through it and act only through its operations,
// never through the process-wide objects, so a test decides every answer.
//
// Addresses open through `openWeb` and its helpers (account/web_links.h, replaceable with
// `setBrowserOpener`), text goes to `textClipboard()`.
class ScreenServices {
public:
    virtual ~ScreenServices() = default;

    // The state container: `initProvider`, the settings and the rest of the application state.
    virtual ProviderContainer& ref() = 0;
    // The account service.
    virtual AuthService& auth() = 0;
    // `authStateProvider`: the service's status when the services were made, then every status it
    // broadcasts (from the event loop, so a moment after the service's own `status()` changed).
    virtual Notifier<AuthStatus>& authState() = 0;
    // `accountStatusProvider`, with the refresh allowance.
    virtual AccountStatusNotifier& accountStatus() = 0;
    // The preferences store for the keys a screen keeps itself (the remembered e-mail address, say).
    virtual StringPreferencesOpener preferences() = 0;

    // `SetupControllerExt::updateStatus(false)`: stops the proxy.
    virtual QCoro::Task<void> stopProxy() = 0;
    // `InitControllerExt::refreshSubscriptionNow`: reports its own failures.
    virtual QCoro::Task<void> refreshSubscriptionNow() = 0;
    // `openBuyPage`: the purchase page while signed in, else the site's purchase address.
    virtual QCoro::Task<void> openBuyPage() = 0;

    // One console line outside the logger (`printConsoleLine` in the program).
    virtual void printLine(const QString& line) = 0;
};

// The program's screen services: the application controller, the process-wide account service, account
// state and preferences.
class AppScreenServices final : public ScreenServices {
public:
    // Opens the purchase page and waits for it: true once the order was found paid.
    using PurchasePage = std::function<QCoro::Task<std::optional<bool>>()>;

    AppScreenServices(AppController& app, ProviderContainer& ref);
    ~AppScreenServices() override;

    // The purchase page, once there is one; until then `openBuyPage` opens the site's
    // purchase address in the browser.
    void setPurchasePage(PurchasePage page) { m_purchasePage = std::move(page); }

    ProviderContainer& ref() override { return m_ref; }
    AuthService& auth() override;
    Notifier<AuthStatus>& authState() override;
    AccountStatusNotifier& accountStatus() override;
    StringPreferencesOpener preferences() override;
    QCoro::Task<void> stopProxy() override;
    QCoro::Task<void> refreshSubscriptionNow() override;
    QCoro::Task<void> openBuyPage() override;
    void printLine(const QString& line) override { printConsoleLine(line); }

private:
    class Purchase;

    AppController& m_app;
    ProviderContainer& m_ref;
    VelynAuthService& m_auth;
    std::unique_ptr<Notifier<AuthStatus>> m_authState;
    std::unique_ptr<Purchase> m_purchase;
    PurchasePage m_purchasePage;
};

} // namespace velyn
