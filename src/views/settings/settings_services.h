#pragma once

#include "account/account_models.h"
#include "common/message_types.h"
#include "common/notifier.h"
#include "enum/enums.h"
#include "models/config.h"
#include "models/profile.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class QWidget;

namespace velyn {

class AppController;
class ProviderContainer;
class ScreenServices;

// What the settings tab and the pages and sheets it opens reach of the program: the state container to
// read, and exactly the operations they run. The program fills it over the application controller
// (`makeAppSettingsServices`); tests fill it with recording stand-ins. The pages that other screens own
// come as factories; one left empty opens a neutral placeholder page.
struct SettingsServices {
    using PageFactory = std::function<QWidget*()>;

    // Read only: settings, profiles and the current profile.
    ProviderContainer* ref = nullptr;

    // The program's version text, shown under the cards.
    std::function<QString()> version;
    // The signed-in user's e-mail address, none while signed out; `authState` tells of changes.
    std::function<std::optional<QString>()> userEmail;
    Notifier<AuthStatus>* authState = nullptr;
    // The current client information, none before the first fetch.
    std::function<std::optional<ClientInfo>()> clientInfo;

    // Changes the application settings record (every field the function leaves alone stays).
    std::function<void(const std::function<AppSettingProps(AppSettingProps)>&)> updateAppSetting;
    // Stores the theme mode, every other theme field unchanged.
    std::function<void(ThemeMode)> setThemeMode;
    // Signs out; the home shell follows the signed-out state.
    std::function<QCoro::Task<void>()> logout;
    // Downloads the account's subscription (none while signed out) and keeps it as the one profile.
    std::function<QCoro::Task<std::optional<SubscriptionResponse>>()> fetchSubscription;
    std::function<QCoro::Task<void>(SubscriptionResponse)> saveSubscription;
    // The stored configuration text of a profile; empty when it has none.
    std::function<QCoro::Task<QString>(Profile)> readProfileText;
    // The route rules that apply to every profile, in order, and their replacement. A save that fails
    // throws and leaves the stored rules as they were.
    std::function<QCoro::Task<QStringList>()> loadRouteRules;
    std::function<QCoro::Task<void>(QStringList)> saveRouteRules;

    // Hands an address to the system's URL handler.
    std::function<void(const QUrl&)> openUrl;
    // A short confirmation at the bottom of the window (for `kConfirmationTime`).
    std::function<void(const QString&, std::chrono::milliseconds)> showBottomMessage;

    // Pages of other screens behind the tiles.
    PageFactory resourcesPage;
    PageFactory connectionsPage;
    PageFactory requestsPage;
    PageFactory configPage;
    PageFactory logsPage;
};

// The program's settings services over the controller, the account service and the screens' services.
// The page factories are left empty for the caller to fill.
SettingsServices makeAppSettingsServices(AppController& app, ScreenServices& screens);

// The program's settings tab (the home shell's third tab): `SettingsView` over
// `makeAppSettingsServices(app, screens)` with the given factories of the other screens' pages.
struct SettingsPages {
    SettingsServices::PageFactory resources;
    SettingsServices::PageFactory connections;
    SettingsServices::PageFactory requests;
    SettingsServices::PageFactory config;
    SettingsServices::PageFactory logs;
};
QWidget* makeSettingsTab(AppController& app, ScreenServices& screens, SettingsPages pages = {});

} // namespace velyn
