#pragma once

#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

namespace velyn {

class AuthService;
class ClientInfo;

// A link that is not an http or https address: the program opens no other kind.
class InvalidAddressError : public std::invalid_argument {
public:
    explicit InvalidAddressError(const QString& reason)
        : std::invalid_argument(("Invalid address: " + reason).toStdString()) {}
};

// The address as an http(s) address; fails with InvalidAddressError for anything else (logged with the
// scheme only, never the address).
QUrl checkedWebAddress(const QString& link);

// Opens addresses in the user's browser.
class BrowserOpener {
public:
    virtual ~BrowserOpener() = default;
    virtual void open(const QUrl& address) = 0;
};

// The system's browser; tests install their own.
BrowserOpener& browserOpener();
void setBrowserOpener(BrowserOpener* opener); // none: back to the system's

// Opens `withAppSrc(link)` in the browser; fails for an address that is not http(s).
QCoro::Task<void> openWeb(QString link);
QCoro::Task<void> openRegisterPage();
QCoro::Task<void> openSiteHome();

// What the purchase flow asks of the screens and the controller.
class PurchaseHost {
public:
    virtual ~PurchaseHost() = default;
    virtual bool hasRootNavigator() const = 0;
    // Pushes the purchase page and waits for it to close: true once the order was found paid.
    virtual QCoro::Task<std::optional<bool>> pushPurchasePage() = 0;
    // A short message at the bottom of the window, when the window has a place for it.
    virtual void showBottomMessage(const QString& text, std::chrono::milliseconds duration) = 0;
    virtual QCoro::Task<void> refreshSubscriptionNow() = 0;
};

// The program's purchase page while signed in (and a paid order refreshes the subscription), else the
// site's purchase address.
QCoro::Task<void> openBuyPage(PurchaseHost& host, const AuthService& account,
                              std::optional<ClientInfo> clientInfo);

} // namespace velyn
