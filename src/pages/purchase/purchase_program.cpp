/*
 * Connects the purchase page to the running program. The services built here forward its backend
 * calls to the account service, its addresses to the desktop and its wish to know about activation
 * to the application's state signal. The opener returned at the end builds a fresh set of these
 * services and a fresh page on each call, pushes the page over the host's view and passes its
 * result back.
 */
#include "purchase/purchase_program.h"

#include "account/auth_service.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>

namespace velyn {

PurchaseServices programPurchaseServices(AuthService& account) {
    PurchaseServices services;
    // Holds `account` by reference, so the account service must outlive the returned services and
    // any page that keeps them.
    services.api = [&account](QByteArray method, QString path, std::optional<Json> body) {
        return account.clientApi(std::move(method), std::move(path), std::move(body));
    };
    services.openBrowser = [](const QUrl& address) { return QDesktopServices::openUrl(address); };
    services.whenActive = [](std::function<void()> onActive) {
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (!app)
            return Subscription();
        // With `app` as the context object, Qt also drops the connection if the application object
        // is destroyed first.
        const QMetaObject::Connection connection = QObject::connect(
            app, &QGuiApplication::applicationStateChanged, app, [onActive](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    onActive();
            });
        return Subscription([connection] { QObject::disconnect(connection); });
    };
    return services;
}

namespace {

// The parameters are taken by value so that the coroutine's frame keeps its own copies while the
// page is open.
QCoro::Task<std::optional<bool>> pushPurchasePage(QPointer<OverlayHost> host, AuthService* account) {
    if (!host)
        co_return std::nullopt;
    auto* page = new PurchasePage(programPurchaseServices(*account));
    co_return co_await BaseNavigator::push<bool>(host->view(), page);
}

} // namespace

std::function<QCoro::Task<std::optional<bool>>()> purchasePageOpener(OverlayHost& host,
                                                                     AuthService& account) {
    // The guarded pointer turns null when the host is destroyed, so a later call yields none
    // instead of reaching a dead view.
    QPointer<OverlayHost> guarded(&host);
    AuthService* service = &account;
    return [guarded, service] { return pushPurchasePage(guarded, service); };
}

} // namespace velyn
