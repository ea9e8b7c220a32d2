/*
 * Gives the screens one object through which they reach the account service, the controller and
 * the shared notifiers, next to program-wide text output to the clipboard and the console. The
 * object creates the sign-in notifier and the purchase host itself and forwards other requests
 * when they are made. Buying starts in openBuyPage, which hands the flow a Purchase that calls
 * back into this same object.
 */
#include "screen_services.h"

#include "account/account_wiring.h"
#include "account/velyn_auth_service.h"
#include "account/web_links.h"
#include "app_controller.h"
#include "init_controller_ext.h"
#include "setup_controller_ext.h"
#include "state/account_providers.h"
#include "state/global_state.h"

#include <QClipboard>
#include <QGuiApplication>

#include <cstdio>

namespace velyn {

// ---- Clipboard and console
// ---------------------------------------------------------------------------------

namespace {

class SystemClipboard final : public TextClipboard {
public:
    void setText(const QString& text) override {
        // A null clipboard turns the call into a no-op instead of a crash.
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(text, QClipboard::Clipboard);
    }
};

// Borrowed, not owned: an installed clipboard must stay alive until another one, or null, replaces
// it. Null selects the system clipboard.
TextClipboard* installedClipboard = nullptr;

} // namespace

TextClipboard& textClipboard() {
    static SystemClipboard system;
    return installedClipboard ? *installedClipboard : system;
}

void setTextClipboard(TextClipboard* clipboard) {
    installedClipboard = clipboard;
}

void printConsoleLine(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    // The explicit byte count writes a line with an embedded null character whole, and the flush
    // makes it visible at once even when stdout is a pipe.
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// ---- The program's services
// ---------------------------------------------------------------------------------

// The purchase flow's view of the root: the purchase page when the program has one, the window's message
// bar for the bottom message, and the controller's subscription refresh.
class AppScreenServices::Purchase final : public PurchaseHost {
public:
    explicit Purchase(AppScreenServices& owner)
        : m_owner(owner) {}

    bool hasRootNavigator() const override { return static_cast<bool>(m_owner.m_purchasePage); }
    QCoro::Task<std::optional<bool>> pushPurchasePage() override {
        // Without a purchase page the result is nullopt; invoking the empty function would throw.
        if (!m_owner.m_purchasePage)
            co_return std::nullopt;
        co_return co_await m_owner.m_purchasePage();
    }
    void showBottomMessage(const QString& text, std::chrono::milliseconds duration) override {
        globalState().showBottomMessage(text, duration);
    }
    QCoro::Task<void> refreshSubscriptionNow() override { co_await m_owner.refreshSubscriptionNow(); }

private:
    AppScreenServices& m_owner;
};

// Purchase only stores the reference, so handing over *this before construction ends touches no
// member yet.
AppScreenServices::AppScreenServices(AppController& app, ProviderContainer& ref)
    : m_app(app)
    , m_ref(ref)
    , m_auth(VelynAuthService::instance())
    , m_authState(std::make_unique<AuthStateNotifier>(m_auth))
    , m_purchase(std::make_unique<Purchase>(*this)) {}

// Defaulted below the definition of Purchase, because a unique_ptr can delete only a complete
// type.
AppScreenServices::~AppScreenServices() = default;

AuthService& AppScreenServices::auth() {
    return m_auth;
}

Notifier<AuthStatus>& AppScreenServices::authState() {
    return *m_authState;
}

AccountStatusNotifier& AppScreenServices::accountStatus() {
    return accountStatusNotifier();
}

StringPreferencesOpener AppScreenServices::preferences() {
    return accountPreferences();
}

QCoro::Task<void> AppScreenServices::stopProxy() {
    co_await m_app.setup().updateStatus(false);
}

QCoro::Task<void> AppScreenServices::refreshSubscriptionNow() {
    co_await m_app.init().refreshSubscriptionNow();
}

QCoro::Task<void> AppScreenServices::openBuyPage() {
    // The qualified name is needed because this member hides the free function. The client
    // information is the notifier's state at the time of the call.
    co_await velyn::openBuyPage(*m_purchase, m_auth, clientInfoNotifier().state());
}

} // namespace velyn
