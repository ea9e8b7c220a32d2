/*
 * Assembles the bundle of callbacks and references through which the settings view reaches the
 * controller, the account service and the global state. makeAppSettingsServices leaves the page
 * factories unset; makeSettingsTab moves them in and then shares the finished bundle with the view
 * as const. The value callbacks look things up when called, so they follow later changes of user
 * and client information.
 */
#include "settings/settings_services.h"

#include "account/auth_service.h"
#include "account/web_links.h"
#include "app_controller.h"
#include "config_build/profile_extension.h"
#include "init_controller_ext.h"
#include "profiles_controller_ext.h"
#include "screen_services.h"
#include "settings/settings_view.h"
#include "state/account_providers.h"
#include "state/global_state.h"
#include "storage/file_ext.h"
#include "system_controller_ext.h"

#include <QFile>

namespace velyn {

namespace {

QCoro::Task<QString> readProfileFile(Profile profile) {
    QCoro::Task<QString> located = ProfileExtension::file(std::move(profile));
    const QString path = co_await std::move(located);
    QFile file(path);
    // A missing file and one that cannot be opened both give an empty text, the same as an empty
    // file, so the caller cannot tell these cases apart.
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        co_return QString();
    co_return QString::fromUtf8(file.readAll());
}

} // namespace

SettingsServices makeAppSettingsServices(AppController& app, ScreenServices& screens) {
    SettingsServices services;
    services.ref = &screens.ref();
    services.version = [] { return globalState().packageInfo().version; };
    // The callbacks below keep auth and app by reference, so both must outlive the bundle and its
    // copies.
    AuthService& auth = screens.auth();
    // The user is read on each call, so the result follows sign-in and sign-out; with nobody
    // signed in it is nullopt.
    services.userEmail = [&auth]() -> std::optional<QString> {
        const std::optional<AuthUser> user = auth.user();
        return user ? std::optional<QString>(user->email) : std::nullopt;
    };
    services.authState = &screens.authState();
    services.clientInfo = [] { return clientInfoNotifier().state(); };
    services.updateAppSetting = [&app](const std::function<AppSettingProps(AppSettingProps)>& change) {
        app.system().changeAppSetting(change);
    };
    services.setThemeMode = [&app](ThemeMode mode) { app.system().changeThemeMode(mode); };
    // The lambda returns the service's task and is no coroutine itself, so a running logout does
    // not depend on this closure staying alive.
    services.logout = [&auth] { return auth.logout(); };
    services.fetchSubscription = [&auth] { return auth.fetchSubscription(); };
    services.saveSubscription = [&app](SubscriptionResponse response) {
        return app.init().keepSubscription(std::move(response));
    };
    services.readProfileText = [](Profile profile) { return readProfileFile(std::move(profile)); };
    services.loadRouteRules = [&app] { return app.profiles().globalRules(); };
    services.saveRouteRules = [&app](QStringList rules) { return app.profiles().setGlobalRules(std::move(rules)); };
    services.openUrl = [](const QUrl& url) { browserOpener().open(url); };
    services.showBottomMessage = [](const QString& text, std::chrono::milliseconds duration) {
        globalState().showBottomMessage(text, duration);
    };
    return services;
}

QWidget* makeSettingsTab(AppController& app, ScreenServices& screens, SettingsPages pages) {
    SettingsServices services = makeAppSettingsServices(app, screens);
    services.resourcesPage = std::move(pages.resources);
    services.connectionsPage = std::move(pages.connections);
    services.requestsPage = std::move(pages.requests);
    services.configPage = std::move(pages.config);
    services.logsPage = std::move(pages.logs);
    // No parent is passed to the view, so the caller has to take ownership of the returned widget.
    return new SettingsView(std::make_shared<const SettingsServices>(std::move(services)));
}

} // namespace velyn
