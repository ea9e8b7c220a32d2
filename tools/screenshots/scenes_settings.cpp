// The settings tab and the pages and sheets it opens, over still stand-ins.

#include "scenes.h"

#include "common/detached.h"
#include "home_shell.h"
#include "settings/application/application_setting_view.h"
#include "settings/picker_sheet.h"
#include "settings/profiles/profile_management_view.h"
#include "settings/profiles/raw_subscription_source_view.h"
#include "settings/rules/route_rules_view.h"
#include "settings/settings_view.h"
#include "settings/settings_widgets.h"
#include "state/profile_inputs.h"
#include "state/settings_providers.h"
#include "state/state_container.h"
#include "theme/theme_manager.h"
#include "widgets/editors/editor_page.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"
#include "widgets/ui_clock.h"

#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace velyn::screenshots {

namespace {

// Gives back a task that is finished at once with nothing done. It answers for logout, saving
// rules and leaving the home shell.
QCoro::Task<void> never() {
    co_return;
}

// Handed out by loadRouteRules unless the setup turns withRules off, in which case the answer is
// an empty list.
const QStringList kRules{
    QStringLiteral("DOMAIN-SUFFIX,openai.com,GLOBAL"),
    QStringLiteral("DOMAIN-SUFFIX,bank.example.cn,DIRECT"),
    QStringLiteral("IP-CIDR,192.168.1.0/24,DIRECT,no-resolve"),
    QStringLiteral("DOMAIN-SUFFIX,ads.tracker.example,REJECT"),
    QStringLiteral("DOMAIN-KEYWORD,steamcontent,DIRECT"),
};

// Kept as UTF-8 bytes and decoded by readProfileText, which gives this same text for whichever
// profile it is asked about.
const char* kProfileText = "mixed-port: 7890\n"
                           "mode: rule\n"
                           "proxies:\n"
                           "  - name: \"香港 01\"\n"
                           "    type: trojan\n"
                           "    server: hk01.example.net\n"
                           "    port: 443\n"
                           "  - name: \"日本 02\"\n"
                           "    type: vmess\n"
                           "    server: jp02.example.net\n"
                           "    port: 443\n"
                           "proxy-groups:\n"
                           "  - name: Proxy\n"
                           "    type: select\n"
                           "    proxies: [\"香港 01\", \"日本 02\"]\n"
                           "rules:\n"
                           "  - MATCH,Proxy\n";

// The defaults describe a signed-in user with one profile and some rules; a scene names only what
// differs, in declaration order.
struct SceneSetup {
    bool developerMode = false;
    // Decides only whether userEmail gives an address; m_authState starts as authenticated either
    // way.
    bool signedIn = true;
    // When false, neither the profile list nor the current profile id is set.
    bool withProfile = true;
    bool withRules = true;
    bool busyRefresh = false;
    std::optional<QString> locale;
};

// The settings view with the state and stand-in services it reads, under an overlay; what the shot shows
// is opened once it is up.
class SettingsScene final : public QWidget {
public:
    // Works in a fixed order: state first, then the services that point to it, then the views, so
    // a view finds its data ready when it is built. With inHomeShell the settings view is made by
    // the shell and m_view stays null.
    SettingsScene(const SceneContext& context, const SceneSetup& setup, bool inHomeShell = false) {
        const bool dark = context.variant.theme == SceneTheme::dark;
        // Follows the theme of the variant being shot, so the setting shown in the view agrees
        // with it. The update changes this one field and hands the other properties back as they
        // were.
        m_container.notifier(themeSettingProvider).update([dark](ThemeProps props) {
            props.themeMode = dark ? ThemeMode::dark : ThemeMode::light;
            return props;
        });
        m_container.notifier(appSettingProvider).update([&setup](AppSettingProps props) {
            props.developerMode = setup.developerMode;
            props.locale = setup.locale;
            props.autoLaunch = true;
            props.openLogs = true;
            return props;
        });
        HotKeyAction show;
        show.action = HotAction::view;
        show.key = 0x0E; // K
        show.modifiers = {KeyboardModifier::control, KeyboardModifier::alt};
        // Replaces the whole list, leaving Ctrl+Alt+K for the view action as the single hot key.
        m_container.notifier(hotKeyActionsProvider).setState({show});
        if (setup.withProfile) {
            Profile profile;
            profile.id = 1;
            profile.label = QStringLiteral("Velyn");
            // A fixed time instead of the current one, so the shot comes out the same on every
            // run.
            profile.lastUpdateDate = QDateTime(QDate(2025, 5, 20), QTime(9, 7));
            m_container.notifier(profilesProvider).setState({profile});
            // Has to name the id given to the profile above, as the two are held in separate
            // providers.
            m_container.notifier(currentProfileIdProvider).setState(1);
        }

        SettingsServices services;
        // A plain pointer to a member, so the services must not be used once the scene is gone.
        services.ref = &m_container;
        services.version = [] { return QStringLiteral("1.4.2"); };
        // Copied out because setup is a reference that may end with this constructor, while the
        // callback is kept and called later.
        const bool signedIn = setup.signedIn;
        services.userEmail = [signedIn]() -> std::optional<QString> {
            return signedIn ? std::optional<QString>(QStringLiteral("lin.wei@example.com")) : std::nullopt;
        };
        services.authState = &m_authState;
        services.clientInfo = [] { return std::optional<ClientInfo>(); };
        services.updateAppSetting = [this](const std::function<AppSettingProps(AppSettingProps)>& change) {
            m_container.notifier(appSettingProvider).update([&change](const AppSettingProps& p) { return change(p); });
        };
        // Picking a theme changes nothing here, so the scene stays in its variant's theme.
        services.setThemeMode = [](ThemeMode) {};
        services.logout = [] { return never(); };
        services.readProfileText = [](Profile) -> QCoro::Task<QString> { co_return QString::fromUtf8(kProfileText); };
        const QStringList rules = setup.withRules ? kRules : QStringList{};
        services.loadRouteRules = [rules]() -> QCoro::Task<QStringList> {
            // A lambda's captures live in the lambda object, not in the coroutine frame. The local
            // copy puts the list in the frame, where it lasts as long as the coroutine does.
            const QStringList answer = rules;
            co_return answer;
        };
        // Accepts the rules and drops them; a later load still answers with the list chosen above.
        services.saveRouteRules = [](QStringList) { return never(); };
        services.openUrl = [](const QUrl&) {};
        services.showBottomMessage = [](const QString&, std::chrono::milliseconds) {};
        // Filled in completely before this point, since from here on it is shared as const by the
        // views and pages.
        m_services = std::make_shared<const SettingsServices>(std::move(services));

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        if (inHomeShell) {
            VelynHome::Services home;
            home.backOrExit = [] { return never(); };
            // The callback captures the shared pointer instead of the scene, so it holds the
            // services alive by itself.
            const std::shared_ptr<const SettingsServices> shared = m_services;
            // Only the settings tab has a page; every other tab gets null.
            home.pageFor = [shared](VelynHome::HomeTab tab) -> QWidget* {
                return tab == VelynHome::HomeTab::settings ? new SettingsView(shared) : nullptr;
            };
            auto* shell = new VelynHome(std::move(home), this);
            // The layout has not placed the shell yet, so it is given the shot's size by hand
            // before its tab is selected.
            shell->resize(context.size);
            shell->selectTab(VelynHome::HomeTab::settings);
            layout->addWidget(shell);
        } else {
            m_view = new SettingsView(m_services, this);
            layout->addWidget(m_view);
        }
        new OverlayHost(*this);
    }
    // The views go before the state they read.
    ~SettingsScene() override { qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly)); }

    // Null when the scene was built in the home shell; the hooks that use it belong to scenes
    // without one.
    SettingsView* view() const { return m_view; }
    const std::shared_ptr<const SettingsServices>& services() const { return m_services; }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), currentTheme().page); }

private:
    // Declared before m_services, which points to both this and m_authState. Members are destroyed
    // in reverse order, so the services go first.
    ProviderContainer m_container;
    Notifier<AuthStatus> m_authState{AuthStatus::authenticated};
    std::shared_ptr<const SettingsServices> m_services;
    // Owned by the scene as a child widget and deleted in the destructor; this is only a shortcut
    // to it.
    SettingsView* m_view = nullptr;
};

using Open = std::function<void(SettingsScene& scene, ManualUiClock& clock)>;

// Wraps a setup and an optional opening step into a builder. The builder creates the scene, and
// the step runs once it is shown; without a step there is no hook and the clock is not moved.
SceneBuilder settingsScene(SceneSetup setup, Open open = {}, bool inHomeShell = false) {
    return [setup, open, inHomeShell](SceneContext& context) {
        auto scene = std::make_unique<SettingsScene>(context, setup, inHomeShell);
        if (open) {
            // The clock is captured by reference, so it has to outlive the hook; the step itself
            // is copied.
            context.afterShown = [open, &clock = context.clock](QWidget& root) {
                open(static_cast<SettingsScene&>(root), clock);
                // Moves the manual clock on by 6 × 200 = 1200 ms after the step. Going in small
                // steps lets something started at one tick progress in the following ones.
                for (int i = 0; i < 6; ++i)
                    clock.advance(std::chrono::milliseconds(200));
            };
        }
        return scene;
    };
}

// A page pushed over the settings view, as its tile pushes it.
Open pushPage(std::function<QWidget*(const std::shared_ptr<const SettingsServices>&)> make) {
    // The page is made only when the hook runs, because it needs the finished scene's services. It
    // needs view() to be set, so this does not suit a scene in the home shell.
    return [make](SettingsScene& scene, ManualUiClock&) {
        runDetached(BaseNavigator::pushAny(*scene.view(), make(scene.services())), QStringLiteral("scene page"));
    };
}

} // namespace

// Returns a scene without a parent, so the caller has to take ownership. It uses the default setup
// and the bare settings view, with nothing opened over it.
QWidget* makeStillSettingsTab(SceneContext& context) {
    return new SettingsScene(context, {}, false);
}

void registerSettingsScenes(SceneRegistry& registry) {
    // The only scene here placed in the home shell; it opens nothing, so the clock is left alone.
    registry.add(QStringLiteral("settings"), settingsScene({}, {}, true), true);
    // The pointer over the first row of a card: the hover keeps to the card's round corners.
    registry.add(QStringLiteral("settings-row-hover"),
                 settingsScene({},
                               [](SettingsScene& scene, ManualUiClock&) {
                                   auto* section = scene.findChild<SettingsSection*>();
                                   // Gives null if the first row is some other kind of widget, and
                                   // the shot is then taken without the hover.
                                   auto* tile = section ? qobject_cast<SettingsTile*>(section->row(0)) : nullptr;
                                   if (!tile)
                                       return;
                                   // Qt normally sets this attribute when the pointer enters.
                                   // Setting it by hand gives the hover without a pointer, and
                                   // since it does not repaint by itself, update() has to follow.
                                   tile->setAttribute(Qt::WA_UnderMouse, true);
                                   tile->update();
                               }),
                 true);
    // Scrolled to its end: the developer card and the version label.
    registry.add(QStringLiteral("settings-developer"),
                 settingsScene({.developerMode = true, .locale = QStringLiteral("en")},
                               [](SettingsScene& scene, ManualUiClock&) {
                                   // The end of a scroll bar is known only after layout, so this
                                   // is done in the hook and not when the scene is built.
                                   for (QScrollArea* area :
                                        scene.findChild<SettingsView*>()->findChildren<QScrollArea*>())
                                       if (area->verticalScrollBar())
                                           area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                               }),
                 true);
    registry.add(QStringLiteral("settings-theme-picker"), settingsScene({}, [](SettingsScene& scene, ManualUiClock&) {
                     // The picker is left open: the task is detached and nothing here answers it,
                     // while settingsScene moves the clock on afterwards.
                     runDetached(scene.view()->showThemePicker(), QStringLiteral("scene"));
                 }),
                 true);
    registry.add(QStringLiteral("settings-language-picker"),
                 settingsScene({}, [](SettingsScene& scene, ManualUiClock&) {
                     runDetached(scene.view()->showLanguagePicker(), QStringLiteral("scene"));
                 }),
                 true);
    registry.add(QStringLiteral("settings-application"),
                 settingsScene({}, pushPage([](const std::shared_ptr<const SettingsServices>& services) {
                     return new ApplicationSettingView(services);
                 })),
                 true);
    // Scrolled to its end: the last of the ten switches.
    registry.add(QStringLiteral("settings-application-end"),
                 settingsScene({},
                               [](SettingsScene& scene, ManualUiClock& clock) {
                                   // Kept in a variable, unlike in pushPage, so that only this
                                   // page's scroll areas are moved and not those of the settings
                                   // view below.
                                   auto* page = new ApplicationSettingView(scene.services());
                                   runDetached(BaseNavigator::pushAny(*scene.view(), page),
                                               QStringLiteral("scene page"));
                                   // Gives the page 800 ms before its scroll range is read. With
                                   // the 1200 ms from settingsScene, the clock moves 2000 ms in
                                   // all.
                                   for (int i = 0; i < 4; ++i)
                                       clock.advance(std::chrono::milliseconds(200));
                                   for (QScrollArea* area : page->findChildren<QScrollArea*>())
                                       area->verticalScrollBar()->setValue(
                                           area->verticalScrollBar()->maximum());
                               }),
                 true);
    registry.add(QStringLiteral("settings-subscriptions"),
                 settingsScene({}, [](SettingsScene& scene, ManualUiClock&) {
                     runDetached(scene.view()->openProfiles(), QStringLiteral("scene"));
                 }),
                 true);
    // With no profile and no email, the sheet opens on its empty state.
    registry.add(QStringLiteral("settings-subscriptions-none"),
                 settingsScene({.signedIn = false, .withProfile = false}, [](SettingsScene& scene, ManualUiClock&) {
                     runDetached(scene.view()->openProfiles(), QStringLiteral("scene"));
                 }),
                 true);
    registry.add(QStringLiteral("settings-subscriptions-busy"),
                 settingsScene({}, [](SettingsScene& scene, ManualUiClock& clock) {
                     runDetached(scene.view()->openProfiles(), QStringLiteral("scene"));
                     // Lets the sheet come up before it is searched for; settingsScene adds its
                     // 1200 ms later.
                     clock.advance(std::chrono::milliseconds(400));
                     if (auto* sheet = scene.findChild<ProfileManagementView*>())
                         if (sheet->refreshButton()) {
                             // No refresh is running, so the button's label and busy state are set
                             // by hand to look as if one were.
                             sheet->refreshButton()->setText(QStringLiteral("正在刷新…"));
                             sheet->refreshButton()->setBusy(true);
                         }
                 }),
                 true);
    registry.add(QStringLiteral("settings-raw-source"),
                 settingsScene({.developerMode = true},
                               pushPage([](const std::shared_ptr<const SettingsServices>& services) {
                                   return new RawSubscriptionSourceView(services);
                               })),
                 true);
    // The same page as the scene before, but with no profile set and no current profile id.
    registry.add(QStringLiteral("settings-raw-source-empty"),
                 settingsScene({.developerMode = true, .withProfile = false},
                               pushPage([](const std::shared_ptr<const SettingsServices>& services) {
                                   return new RawSubscriptionSourceView(services);
                               })),
                 true);
    registry.add(QStringLiteral("settings-route-rules"), settingsScene({}, [](SettingsScene& scene, ManualUiClock&) {
                     runDetached(scene.view()->openRouteRules(), QStringLiteral("scene"));
                 }),
                 true);
    // Here loadRouteRules answers with an empty list.
    registry.add(QStringLiteral("settings-route-rules-empty"),
                 settingsScene({.withRules = false}, [](SettingsScene& scene, ManualUiClock&) {
                     runDetached(scene.view()->openRouteRules(), QStringLiteral("scene"));
                 }),
                 true);
    registry.add(QStringLiteral("settings-route-rule-add"),
                 settingsScene({.withRules = false}, [](SettingsScene& scene, ManualUiClock& clock) {
                     // Three layers are opened in turn, each needing the one before. The clock
                     // moves 800 ms after the rules page, 800 ms after the sheet and 1200 ms at
                     // the end, 2800 ms in all.
                     runDetached(scene.view()->openRouteRules(), QStringLiteral("scene"));
                     for (int i = 0; i < 4; ++i)
                         clock.advance(std::chrono::milliseconds(200));
                     if (auto* rules = scene.findChild<RouteRulesView*>())
                         runDetached(rules->showAddRuleSheet(), QStringLiteral("scene"));
                     for (int i = 0; i < 4; ++i)
                         clock.advance(std::chrono::milliseconds(200));
                     // Fills in the sheet without submitting it, so the shot shows the text with
                     // its space and the direct target chosen.
                     if (auto* add = scene.findChild<AddRuleSheet*>()) {
                         add->field()->setText(QStringLiteral("example com"));
                         add->choose(RouteTarget::direct);
                     }
                 }),
                 true);
    registry.add(QStringLiteral("settings-route-rules-editor"),
                 settingsScene({}, [](SettingsScene& scene, ManualUiClock& clock) {
                     runDetached(scene.view()->openRouteRules(), QStringLiteral("scene"));
                     // The editor is opened from the rules view, so that view gets 800 ms first;
                     // if it cannot be found, the shot shows no editor.
                     for (int i = 0; i < 4; ++i)
                         clock.advance(std::chrono::milliseconds(200));
                     if (auto* rules = scene.findChild<RouteRulesView*>())
                         runDetached(rules->openEditor(), QStringLiteral("scene"));
                 }),
                 true);
    registry.add(QStringLiteral("settings-placeholder-page"),
                 settingsScene({}, [](SettingsScene& scene, ManualUiClock&) {
                     // This is the settings view's own pushPage, not the helper above; it is given
                     // an empty first argument and a title.
                     runDetached(scene.view()->pushPage({}, QStringLiteral("Connections")), QStringLiteral("scene"));
                 }),
                 true);
}

} // namespace velyn::screenshots
