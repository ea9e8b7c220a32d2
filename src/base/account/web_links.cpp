/*
 * Checks links and hands them to a browser opener, the system's or an installed one. The page
 * functions build their address from the site origin and go through openWeb, which adds the app's
 * source mark and then checks the result, so what is opened is what was checked. The purchase flow
 * prefers the in-app page and falls back to the web.
 */
#include "account/web_links.h"

#include "account/account_models.h"
#include "account/auth_service.h"
#include "account/client_identity.h"
#include "account/endpoints.h"
#include "common/message_types.h"
#include "common/print.h"

#include <QDesktopServices>

namespace velyn {

namespace {

class SystemBrowser final : public BrowserOpener {
public:
    void open(const QUrl& address) override { QDesktopServices::openUrl(address); }
};

// Holds a bare pointer and owns nothing: an installed opener must live until it is replaced or
// cleared.
BrowserOpener*& installedOpener() {
    static BrowserOpener* opener = nullptr;
    return opener;
}

} // namespace

QUrl checkedWebAddress(const QString& link) {
    const QUrl address(link, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    // A valid link without a scheme, such as "example.com/a", fails here too, since its scheme is
    // empty.
    if (address.isValid() && scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        commonPrint().log(QStringLiteral("refused a link with the scheme \"%1\"").arg(scheme),
                          LogLevel::warning);
        throw InvalidAddressError(QStringLiteral("only http and https addresses are opened"));
    }
    if (!address.isValid() || address.host().isEmpty()) {
        commonPrint().log(QStringLiteral("refused a link that is not a valid address"), LogLevel::warning);
        throw InvalidAddressError(QStringLiteral("not a valid address"));
    }
    return address;
}

BrowserOpener& browserOpener() {
    static SystemBrowser system;
    return installedOpener() ? *installedOpener() : system;
}

void setBrowserOpener(BrowserOpener* opener) {
    installedOpener() = opener;
}

QCoro::Task<void> openWeb(QString link) {
    browserOpener().open(checkedWebAddress(withAppSrc(link)));
    co_return;
}

QCoro::Task<void> openRegisterPage() {
    co_await openWeb(siteOrigin() + QStringLiteral("/#plans"));
}

QCoro::Task<void> openSiteHome() {
    co_await openWeb(siteOrigin() + QStringLiteral("/"));
}

QCoro::Task<void> openBuyPage(PurchaseHost& host, const AuthService& account,
                              std::optional<ClientInfo> clientInfo) {
    if (host.hasRootNavigator() && account.user()) {
        const std::optional<bool> paid = co_await host.pushPurchasePage();
        // A page closed without a result counts as unpaid, so neither the message nor the refresh
        // follows.
        if (paid.value_or(false)) {
            host.showBottomMessage(QStringLiteral("付款成功，套餐已开通，正在更新节点…"), kConfirmationTime);
            co_await host.refreshSubscriptionNow();
        }
        co_return;
    }
    const QString purchase = clientInfo ? clientInfo->buyUrl() : siteOrigin() + QStringLiteral("/user/plans");
    co_await openWeb(purchase);
}

} // namespace velyn
