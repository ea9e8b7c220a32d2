#include "application.h"

#include "app_controller.h"
#include "common/detached.h"
#include "common/print.h"
#include "common/throttle.h"
#include "common/view_constants.h"
#include "core/core_controller.h"
#include "core/core_event_manager.h"
#include "core/core_manager.h"
#include "core_controller_ext.h"
#include "core_ports.h"
#include "desktop/connectivity_manager.h"
#include "desktop/hotkey_manager.h"
#include "desktop/proxy_manager.h"
#include "desktop/tray_manager.h"
#include "desktop/window_manager.h"
#include "desktop_services.h"
#include "desktop_ui/close_shortcut.h"
#include "desktop_ui/window_header.h"
#include "invalid_account_view.h"
#include "l10n/app_localization_delegate.h"
#include "l10n/app_localizations.h"
#include "logs/program_picker.h"
#include "logs_controller_ext.h"
#include "plugins/window_ext.h"
#include "profiles_controller_ext.h"
#include "proxies_controller_ext.h"
#include "purchase/purchase_program.h"
#include "screen_services.h"
#include "setup_controller_ext.h"
#include "splash_page.h"
#include "state/app_state_providers.h"
#include "state/derived_providers.h"
#include "state/network_detection.h"
#include "state/settings_providers.h"
#include "state/state_container.h"
#include "store_controller_ext.h"
#include "system_controller_ext.h"
#include "theme_layer.h"
#include "top_level_pages.h"
#include "widgets/common_dialog.h"
#include "widgets/message_bar.h"
#include "widgets/motion/render.h"
#include "widgets/overlay_host.h"
#include "widgets/status_manager.h"

#include <QCoroSignal>
#include <QGuiApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace velyn {

// Starts the dashboard's public-address check.

namespace {

constexpr const char* kWelcomePageName = "welcome";
constexpr const char* kHomePageName = "home";

// Stands in for a page that is not built yet: its name, centred.
class PlaceholderPage final : public QLabel {
public:
    explicit PlaceholderPage(const QString& name)
        : QLabel(name) {
        setAlignment(Qt::AlignCenter);
    }
};

} // namespace

// ---- Messages --------------------------------------------------------------------------------------------

RootMessageHost::RootMessageHost(OverlayHost& overlay)
    : m_overlay(&overlay) {
    globalState().setMessageHost(this);
}

RootMessageHost::~RootMessageHost() {
    if (globalState().messageHost() == this)
        globalState().setMessageHost(nullptr);
}

void RootMessageHost::showNotifier(const QString& text, const std::optional<MessageAction>& action) {
    if (m_overlay)
        m_overlay->statusManager().message(text, action);
}

void RootMessageHost::showBottomMessage(const QString& text, std::chrono::milliseconds duration) {
    if (m_overlay)
        m_overlay->messageBar().showMessage(text, MessageBar::Mode::replace, duration);
}

QCoro::Task<std::optional<bool>> RootMessageHost::showMessage(QString message, MessageOptions options) {
    if (!m_overlay)
        throw NoRootViewError();
    QCoro::Task<std::optional<bool>> shown = showConfirmDialog(*m_overlay, message, options);
    co_return co_await std::move(shown);
}

QCoro::Task<std::optional<std::any>> RootMessageHost::showCommonDialog(DialogBuilder build) {
    if (!m_overlay)
        throw NoRootViewError();
    QCoro::Task<std::optional<std::any>> shown = showDialog(*m_overlay, build());
    co_return co_await std::move(shown);
}

// ---- Application state ------------------------------------------------------------------------------------

// Calls back when the application's palette changes, as it does when the system switches between light
// and dark.
class PaletteWatch final : public QObject {
public:
    explicit PaletteWatch(std::function<void()> onChange)
        : m_onChange(std::move(onChange)) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
            m_onChange();
        return false;
    }

private:
    std::function<void()> m_onChange;
};

// Turns changes of derived state into controller calls and follows the application's lifecycle.
class AppStateManager {
public:
    AppStateManager(ProviderContainer& ref, AppController& app, DesktopServices& desktop)
        : m_ref(ref)
        , m_app(app) {
        m_subscriptions.push_back(ref.listen(
            checkIpProvider, [&ref](const VM3<bool, qint64, bool>&, const VM3<bool, qint64, bool>& next) {
                if (next.a && next.c)
                    ref.notifier(networkDetectionProvider).startCheck();
            }));
        m_subscriptions.push_back(ref.listen(
            configProvider, [&app](const Config&, const Config&) { app.store().savePreferencesDebounce(); }));
        m_subscriptions.push_back(
            ref.listen(needUpdateGroupsProvider, [&app](const VM3<bool, qint64, ProxiesSortType>&,
                                                        const VM3<bool, qint64, ProxiesSortType>&) {
                app.proxies().updateGroupsDebounce();
            }));
        m_subscriptions.push_back(ref.listen(
            autoSetSystemDnsStateProvider, [&desktop](const VM2<bool, bool>&, const VM2<bool, bool>& next) {
                runDetached(desktop.macOS().updateDns(!(next.a && next.b)), QStringLiteral("system DNS"));
            }));
        if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            m_lifecycle = QObject::connect(gui, &QGuiApplication::applicationStateChanged, gui,
                                           [this](Qt::ApplicationState state) { onLifecycle(state); });
            m_palette = std::make_unique<PaletteWatch>([this] { m_app.system().updateBrightness(); });
        }
    }

    ~AppStateManager() { QObject::disconnect(m_lifecycle); }

    AppStateManager(const AppStateManager&) = delete;
    AppStateManager& operator=(const AppStateManager&) = delete;

private:
    void onLifecycle(Qt::ApplicationState state) {
        commonPrint().log(QString::fromLatin1(lifecycleName(state)));
        if (state == Qt::ApplicationActive)
            QTimer::singleShot(0, [alive = m_lifetime.watch(), this] {
                if (alive.alive())
                    m_app.setup().tryCheckIp();
            });
    }

    static const char* lifecycleName(Qt::ApplicationState state) {
        switch (state) {
        case Qt::ApplicationActive:
            return "resumed";
        case Qt::ApplicationInactive:
            return "inactive";
        case Qt::ApplicationHidden:
            return "hidden";
        case Qt::ApplicationSuspended:
            return "paused";
        }
        return "unknown";
    }

    ProviderContainer& m_ref;
    AppController& m_app;
    std::vector<Subscription> m_subscriptions;
    QMetaObject::Connection m_lifecycle;
    std::unique_ptr<PaletteWatch> m_palette;
    OwnerLifetime m_lifetime;
};

// ---- Root view --------------------------------------------------------------------------------------------

Application::Application(ProviderContainer& ref, DesktopServices& desktop, AppController& app,
                         Options options, QWidget* parent)
    : QWidget(parent)
    , m_ref(ref)
    , m_desktop(desktop)
    , m_app(app)
    , m_options(options) {
    setWindowTitle(QStringLiteral("Velyn"));
    m_picker = std::make_unique<ProgramPicker>(this);
    m_app.logs().setPicker(&m_picker->picker());
    if (options.screens) {
        m_screens = options.screens;
    } else {
        m_ownScreens = std::make_unique<AppScreenServices>(app, ref);
        m_screens = m_ownScreens.get();
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_preBanner = new QLabel(QStringLiteral("PRE"), this);
    m_preBanner->setVisible(globalState().isPre());
    layout->addWidget(m_preBanner, 0, Qt::AlignRight);

    // The page host, below the title strip; the overlay (pushed pages, dialogs, notices) lies over it.
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    m_pages = new TopLevelPages(pageFactories(), body);
    // The save dialog of the log export is the system's own window, outside the overlay's layers: it goes
    // with the page like every layer does.
    connect(m_pages, &TopLevelPages::pageChanged, this, [this] { m_picker->dismiss(); });
    bodyLayout->addWidget(m_pages);
    m_windowHeader = new WindowHeaderContainer(desktop.windowPlatform(), body, this);
    layout->addWidget(m_windowHeader, 1);
    m_overlay = new OverlayHost(*body);
    if (m_ownScreens)
        m_ownScreens->setPurchasePage(purchasePageOpener(*m_overlay, m_ownScreens->auth()));
    // The title strip and the notices' distance from the top, which counts from the window's top.
    m_subscriptions.push_back(ref.watch(overlayTopOffsetProvider, [this](double) { updateWindowHeader(); }));
    m_subscriptions.push_back(ref.watch(versionProvider, [this](qint64) { updateWindowHeader(); }));
    m_subscriptions.push_back(ref.watch(isMobileViewProvider, [this](bool) { updateWindowHeader(); }));

    // The language: the root view's rule from the first build on, then at every change of the setting.
    syncLocale(ref.read(appSettingProvider).locale);
    m_subscriptions.push_back(
        ref.listen(appSettingProvider, [this](const AppSettingProps& previous, const AppSettingProps& next) {
            if (previous.locale != next.locale)
                syncLocale(next.locale);
        }));

    // The layers, outermost first.
    m_messages = std::make_unique<RootMessageHost>(*m_overlay);
    // The controller takes view sizes once attached; `start` reports the size it missed until then.
    m_themeLayer = std::make_unique<ThemeLayer>(ref, *this, [this](QSize size) {
        if (m_app.attached())
            m_app.system().updateViewSize(size);
    });

    m_windowManager =
        std::make_unique<WindowManager>(desktop.windowPlatform(), desktop.windowActions(),
                                        desktop.autoLaunch(), WindowExtManager::instance(), m_debouncer,
                                        RenderHooks{[] { velyn::render().pause(); }, [] { velyn::render().resume(); }});
    m_subscriptions.push_back(
        ref.listen(appSettingProvider, [this](const AppSettingProps& previous, const AppSettingProps& next) {
            if (previous.autoLaunch != next.autoLaunch)
                m_windowManager->onAutoLaunchChanged(next.autoLaunch);
        }));

    if (desktop.tray() && desktop.trayPlatform()) {
        // The start sequence shows the tray first thing; before it the controller has no state to show.
        m_trayManager = std::make_unique<TrayManager>(
            *desktop.trayPlatform(), *desktop.tray(), desktop.trayActions(),
            [this] {
                if (m_app.hasRef())
                    runDetached(m_app.system().updateTray(), QStringLiteral("tray"));
            },
            [] { velyn::render().active(); });
        m_subscriptions.push_back(
            ref.listen(trayStateProvider, [this](const TrayState&, const TrayState& next) {
                m_trayManager->onTrayStateChanged(next);
            }));
        m_subscriptions.push_back(
            ref.listen(trayTitleStateProvider, [this](const TrayTitleState&, const TrayTitleState& next) {
                m_trayManager->onTrayTitleStateChanged(next);
            }));
    }

    m_hotKeyManager = std::make_unique<HotKeyManager>(options.hotKeys ? *options.hotKeys : m_noHotKeys,
                                                      desktop.hotKeyActions());
    // Command+W in the window: what its close button does.
    new CloseShortcut(
        this, [this] { runDetached(m_app.system().handleBackOrExit(), QStringLiteral("close shortcut")); });
    m_subscriptions.push_back(ref.watch(hotKeyActionsProvider, [this](const QList<HotKeyAction>& actions) {
        m_hotKeyManager->onHotKeyActionsChanged(actions);
    }));

    m_proxyManager = std::make_unique<ProxyManager>(desktop.proxy());
    m_subscriptions.push_back(ref.watch(
        proxyStateProvider, [this](const ProxyState& state) { m_proxyManager->onProxyState(state); }));

    m_appStateManager = std::make_unique<AppStateManager>(ref, app, desktop);

    m_corePorts = std::make_unique<ControllerCorePorts>(app, ref);
    app.setup().setNetworkDetectionSource([&ref] { return ref.read(networkDetectionProvider); });
    m_coreManager = std::make_unique<CoreManager>(app.core().coreController(), coreEventManager(),
                                                  m_debouncer, m_corePorts->ports());

    ConnectivitySource* connectivity = options.connectivity;
    if (!connectivity) {
        m_ownConnectivity = std::make_unique<QtConnectivitySource>();
        connectivity = m_ownConnectivity.get();
    }
    m_connectivityManager = std::make_unique<ConnectivityManager>(
        *connectivity, [this](const QList<ConnectivityKind>& kinds) { onConnectivityChanged(kinds); });

    // The home page, now that the state container and the managers are in place: the splash page, which
    // leaves for the welcome page, the home shell or the invalid-account view.
    m_pages->show(new SplashPage(*m_screens));

    m_autoUpdateTimer.setSingleShot(true);
    connect(&m_autoUpdateTimer, &QTimer::timeout, this,
            [this] { runDetached(autoUpdateProfiles(), QStringLiteral("profile auto-update")); });

    if (options.attachAfterFirstFrame)
        QTimer::singleShot(0, this, [this] { runDetached(start(), QStringLiteral("start-up")); });
}

Application::~Application() {
    if (m_app.logs().picker() == &m_picker->picker())
        m_app.logs().setPicker(nullptr);
    m_desktop.linkManager().destroy();
    m_autoUpdateTimer.stop();
    // The root view goes only when the program ends: make sure the exit sequence has run (it runs once).
    runDetached(m_app.system().handleExit(), QStringLiteral("root view"));
    // The pages use the screen services, which go with the members, before the child widgets would.
    delete m_windowHeader;
    m_windowHeader = nullptr;
    m_pages = nullptr;
    m_overlay = nullptr;
}

Locale Application::resolveLocale(const std::optional<QString>& setting) {
    if (const std::optional<Locale> stored = getLocaleForString(setting))
        return normalizeLocale(*stored);
    // Following the system means Chinese, whatever the system's languages are.
    return Locale(QStringLiteral("zh"), QString(), QStringLiteral("CN"));
}

void Application::syncLocale(const std::optional<QString>& setting) {
    const Locale next = resolveLocale(setting);
    if (m_locale == next)
        return;
    m_locale = next;
    MessageLocale locale{next.language(), std::nullopt, std::nullopt};
    if (!next.script().isEmpty())
        locale.scriptCode = next.script();
    if (!next.country().isEmpty())
        locale.countryCode = next.country();
    // The process-wide catalogue (also for a language without a table: its English defaults), the
    // localisation scope at the root for the screens below (`AppLocalizations::of`), and the locale of
    // the toolkit's own widgets.
    AppLocalizations::load(locale);
    if (!m_localization)
        m_localization = new LocalizationScope(locale, this);
    else
        m_localization->setLocale(locale);
    setLocale(QLocale(next.name()));
}

void Application::onConnectivityChanged(const QList<ConnectivityKind>& kinds) {
    QStringList names;
    for (const ConnectivityKind kind : kinds)
        names << enumQName(kind);
    commonPrint().log(QStringLiteral("connectivityChanged [") + names.join(QStringLiteral(", ")) +
                      QStringLiteral("]"));
    runDetached(m_app.system().updateLocalIp(), QStringLiteral("local address"));
    const bool hasVpn = kinds.contains(ConnectivityKind::vpn);
    // A VPN connection that only comes or goes is the program's own TUN interface: no new check for it.
    if (hasVpn == m_hasVpn)
        m_app.setup().addCheckIp();
    m_hasVpn = hasVpn;
}

QString Application::currentPageName() const {
    const QWidget* page = m_pages->current();
    if (!page)
        return QString();
    if (page->objectName() == QLatin1String(kHomePageName))
        return enumQName(m_ref.read(currentPageLabelProvider));
    return page->objectName();
}

TopLevelPages::Factories Application::pageFactories() {
    // Each page is named, so that `currentPageName` can tell them apart.
    TopLevelPages::Factories factories;
    factories.welcome = [this]() -> QWidget* {
        QWidget* page = m_options.welcomePage ? m_options.welcomePage(*m_screens)
                                              : new PlaceholderPage(QString::fromLatin1(kWelcomePageName));
        if (page && page->objectName().isEmpty())
            page->setObjectName(QString::fromLatin1(kWelcomePageName));
        return page;
    };
    factories.home = [this]() -> QWidget* {
        QWidget* page = m_options.homePage ? m_options.homePage(*m_screens)
                                           : new PlaceholderPage(QString::fromLatin1(kHomePageName));
        if (page)
            page->setObjectName(QString::fromLatin1(kHomePageName));
        return page;
    };
    factories.invalidAccount = [this](InvalidAccountReason reason) -> QWidget* {
        return new InvalidAccountView(*m_screens, reason);
    };
    return factories;
}

void Application::updateWindowHeader() {
    const bool shown =
        WindowHeaderContainer::wantsHeader(m_ref.read(versionProvider), m_ref.read(isMobileViewProvider));
    m_windowHeader->setHeaderShown(shown);
    // The overlay lies below the strip; its notices keep their distance from the window's top.
    m_overlay->setTopOffset(m_ref.read(overlayTopOffsetProvider) - (shown ? kHeaderHeight : 0.0));
}

QCoro::Task<void> Application::start() {
    const QPointer<Application> self(this);
    co_await m_app.attach(m_ref);
    if (!self)
        co_return;
    // Its reactions act through the controller, which has only now taken the state.
    m_coreManager->watchState();
    m_themeLayer->reportViewSize();
    autoUpdateProfilesTask();
    m_app.system().initLink();
    emit started();
}

void Application::autoUpdateProfilesTask() {
    m_autoUpdateTimer.start(m_options.autoUpdateInterval);
}

QCoro::Task<void> Application::autoUpdateProfiles() {
    const QPointer<Application> self(this);
    try {
        co_await m_app.profiles().autoUpdateProfiles();
    } catch (...) {
        rethrowIfOwnerGone();
        reportUnhandledError(QStringLiteral("profile auto-update"), std::current_exception());
    }
    if (!self)
        co_return;
    // Re-armed whatever the run did: one failed run must not end the automatic updates for good.
    autoUpdateProfilesTask();
}

} // namespace velyn

#include "moc_application.cpp"
