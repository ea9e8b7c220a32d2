#pragma once

#include "common/locale.h"
#include "common/notifier.h"
#include "common/throttle.h"
#include "desktop/connectivity.h"
#include "desktop/hotkey_backend.h"
#include "state/global_state.h"
#include "top_level_pages.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace velyn {

class AppScreenServices;
class LocalizationScope;
class OverlayHost;
class ProgramPicker;
class ScreenServices;
class TopLevelPages;
class WindowHeaderContainer;

class AppController;
class AppStateManager;
class ConnectivityManager;
class ControllerCorePorts;
class CoreManager;
class DesktopServices;
class HotKeyManager;
class ProviderContainer;
class ProxyManager;
class ThemeLayer;
class TrayManager;
class WindowManager;

// The in-app messages of the root view, shown on its overlay: the notice cards, the message bar, the
// confirmation dialog and any other modal dialog.
class RootMessageHost final : public QObject, public MessageHost {
    Q_OBJECT
public:
    explicit RootMessageHost(OverlayHost& overlay);
    ~RootMessageHost() override;

    void showNotifier(const QString& text, const std::optional<MessageAction>& action) override;
    void showBottomMessage(const QString& text, std::chrono::milliseconds duration) override;
    QCoro::Task<std::optional<bool>> showMessage(QString message, MessageOptions options) override;
    QCoro::Task<std::optional<std::any>> showCommonDialog(DialogBuilder build) override;

private:
    QPointer<OverlayHost> m_overlay;
};

// The root view: hosts the top-level pages (the splash page first) under the title strip and the overlay,
// wraps them in the layers that turn state changes into effects (messages, window, tray, hotkeys with the
// close shortcut, system proxy, application state, core events, connectivity), keeps the localisation
// scope, attaches the controller after the first frame and refreshes the profiles every 1,200 s.
class Application final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::chrono::milliseconds autoUpdateInterval = std::chrono::seconds(1200);
        // The system's connectivity changes; the Qt source when none is given.
        ConnectivitySource* connectivity = nullptr;
        // The global hotkeys; none registered when none is given.
        HotKeyBackend* hotKeys = nullptr;
        // Whether the controller is attached after the first frame (tests drive it themselves).
        bool attachAfterFirstFrame = true;
        // What the screens reach of the program; the program's own (this controller, the process-wide
        // account service and account state) when none is given. It must outlive the root view.
        ScreenServices* screens = nullptr;
        // The welcome page and the home shell; pages that show only their names when none are given.
        std::function<QWidget*(ScreenServices&)> welcomePage;
        std::function<QWidget*(ScreenServices&)> homePage;
    };

    Application(ProviderContainer& ref, DesktopServices& desktop, AppController& app, Options options,
                QWidget* parent = nullptr);
    ~Application() override;

    // The language rule: a stored setting that reads as a locale, normalised; otherwise Chinese.
    static Locale resolveLocale(const std::optional<QString>& setting);

    // The connectivity handler given to the connectivity layer.
    void onConnectivityChanged(const QList<ConnectivityKind>& kinds);
    bool hasVpn() const { return m_hasVpn; }
    std::optional<Locale> locale() const { return m_locale; }
    // The name of the page the page host shows: "splash", "welcome", "invalidAccount", or for the home
    // shell the page it has selected ("dashboard", …).
    QString currentPageName() const;
    // The page host: the splash page first, then the page it leaves for.
    TopLevelPages& pages() const { return *m_pages; }
    ScreenServices& screens() const { return *m_screens; }
    WindowHeaderContainer& windowHeader() const { return *m_windowHeader; }
    bool isAutoUpdateArmed() const { return m_autoUpdateTimer.isActive(); }
    // The layers over the pages: pushed pages, dialogs and sheets, notices.
    OverlayHost& overlay() const { return *m_overlay; }

    // The steps after the first frame: attach the controller (the start sequence), arm the profile
    // auto-update and listen for deep links.
    QCoro::Task<void> start();

signals:
    void started();

private:
    void syncLocale(const std::optional<QString>& setting);
    void autoUpdateProfilesTask();
    QCoro::Task<void> autoUpdateProfiles();
    void updateWindowHeader();
    // The welcome page, the home shell and the invalid-account view for the page host.
    TopLevelPages::Factories pageFactories();

    ProviderContainer& m_ref;
    DesktopServices& m_desktop;
    AppController& m_app;
    Options m_options;
    std::optional<Locale> m_locale;
    bool m_hasVpn = false;
    QTimer m_autoUpdateTimer;
    // The managers' debounced work; declared before them, so it ends after them.
    Debouncer m_debouncer;

    std::unique_ptr<AppScreenServices> m_ownScreens;
    ScreenServices* m_screens = nullptr;
    LocalizationScope* m_localization = nullptr;
    TopLevelPages* m_pages = nullptr;
    WindowHeaderContainer* m_windowHeader = nullptr;
    OverlayHost* m_overlay = nullptr;
    QLabel* m_preBanner = nullptr;
    std::unique_ptr<RootMessageHost> m_messages;
    // The save dialog the log export offers its file through, installed on the controller while the
    // root view exists.
    std::unique_ptr<ProgramPicker> m_picker;
    std::unique_ptr<ThemeLayer> m_themeLayer;
    std::unique_ptr<WindowManager> m_windowManager;
    std::unique_ptr<TrayManager> m_trayManager;
    NoHotKeyBackend m_noHotKeys;
    std::unique_ptr<HotKeyManager> m_hotKeyManager;
    std::unique_ptr<ProxyManager> m_proxyManager;
    std::unique_ptr<AppStateManager> m_appStateManager;
    std::unique_ptr<ControllerCorePorts> m_corePorts;
    std::unique_ptr<CoreManager> m_coreManager;
    std::unique_ptr<ConnectivitySource> m_ownConnectivity;
    std::unique_ptr<ConnectivityManager> m_connectivityManager;
    std::vector<Subscription> m_subscriptions;
};

} // namespace velyn
