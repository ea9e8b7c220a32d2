// The dashboard's scenes: the whole column, the header with each state of the core's dot, the connect
// button in each phase, the node card's states and the two dialogs, over still stand-ins of the
// dashboard's operations.

#include "scenes.h"
#include "still_dashboard.h"

#include "dashboard/connection_button.h"
#include "dashboard/dashboard_actions.h"
#include "dashboard/dashboard_view.h"
#include "dashboard/header_view.h"
#include "dashboard/node_selection_card.h"
#include "l10n/app_localizations.h"
#include "models/profile.h"
#include "state/app_state_providers.h"
#include "state/derived_providers.h"
#include "state/network_detection.h"
#include "state/profile_inputs.h"
#include "state/settings_providers.h"
#include "state/state_container.h"
#include "theme/theme_manager.h"
#include "widgets/overlay_host.h"
#include "widgets/status_manager.h"
#include "widgets/ui_clock.h"

#include <QPainter>
#include <QVBoxLayout>

namespace velyn::screenshots {

namespace {

using namespace std::chrono_literals;

using Arrange = std::function<void(ProviderContainer&, StillDashboardActions&)>;
using Make = std::function<QWidget*(const std::shared_ptr<DashboardActions>&)>;

// A page in the theme's page colour with the element made over the arranged state; the state lives as
// long as the page.
class DashboardScene final : public QWidget {
public:
    // Arranging comes before making, so the element is built over a state that is already complete
    // and its constructor reads the final values. A state set later would reach the element as a
    // change, which is what the `after` step of a scene is for.
    DashboardScene(const Arrange& arrange, const Make& make, bool fill, bool overlay) {
        if (arrange)
            arrange(m_container, *m_actions);
        auto* layout = new QVBoxLayout(this);
        // With `fill` the element has the page to itself, edge to edge. Otherwise it stands inside
        // margins of 16 and 24, and the stretch below takes the spare height, so a small card
        // keeps its own height at the top instead of being pulled down the page.
        if (fill) {
            layout->setContentsMargins(0, 0, 0, 0);
            m_element = make(m_actions);
            layout->addWidget(m_element);
        } else {
            layout->setContentsMargins(16, 24, 16, 24);
            m_element = make(m_actions);
            layout->addWidget(m_element);
            layout->addStretch(1);
        }
        // The host is made and handed to the actions after the element, so an element that reads
        // `host` while it is being constructed does not find it yet.
        if (overlay)
            m_actions->host = new OverlayHost(*this);
    }
    // The element goes before the state it watches.
    ~DashboardScene() override { qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly)); }

    QWidget* element() const { return m_element; }
    ProviderContainer& container() { return m_container; }

protected:
    // The theme is read at each paint, not stored, so the page follows whichever theme is current
    // when the picture is taken.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), currentTheme().page); }

private:
    // The order of these members matters: `m_actions` is constructed from `m_container`, so the
    // container has to be declared first. Both are destroyed before the QWidget base gets to
    // delete its children, which is why the destructor deletes the children by hand.
    ProviderContainer m_container{stillDashboardOverrides()};
    std::shared_ptr<StillDashboardActions> m_actions = std::make_shared<StillDashboardActions>(m_container);
    QWidget* m_element = nullptr;
};

// ---- States ----

Group group(const QString& name, const QString& now, QList<QString> members = {}) {
    // Builds a selector group whose choice is `now`. The choice is not checked against `members`:
    // the "Auto" group below names a node while its own member list stays empty.
    Group g;
    g.name = name;
    g.type = GroupType::Selector;
    g.now = now;
    for (const QString& member : members)
        g.all << Proxy{member, QStringLiteral("Shadowsocks"), std::nullopt};
    return g;
}

// The node appears in three places that have to agree: the profile's stored choice for "Proxy",
// that group's `now`, and its first member. The key in `selectedMap` is the group's name, so
// renaming the group means changing both.
void withProfile(ProviderContainer& ref, const QString& node = QStringLiteral("香港 01 · IPLC")) {
    Profile profile;
    profile.id = 1;
    profile.label = QStringLiteral("Velyn");
    profile.selectedMap = OrderedMap<QString, QString>{{QStringLiteral("Proxy"), node}};
    // The list goes in before the current id, so no watcher sees id 1 while there is no profile
    // with that id.
    ref.notifier(profilesProvider).setState({profile});
    ref.notifier(currentProfileIdProvider).setState(std::optional<qint64>(1));
    ref.notifier(groupsProvider)
        .setState({group(QStringLiteral("Proxy"), node, {node, QStringLiteral("日本 02")}),
                   group(QStringLiteral("Auto"), QStringLiteral("日本 02"))});
}

// The default address is from a range reserved for documentation, so the picture shows nobody's
// real address.
IpInfo address(const QString& ip = QStringLiteral("203.0.113.7"),
               const QString& country = QStringLiteral("JP")) {
    IpInfo info;
    info.ip = ip;
    info.countryCode = country;
    return info;
}

// A core that is up while the proxy is stopped: the core's status is `connected`, but
// `runTimeProvider` is left untouched. Many scenes below start from this and then override single
// values, so a change here shows in all of them.
void idle(ProviderContainer& ref, StillDashboardActions&) {
    ref.notifier(initProvider).setState(true);
    withProfile(ref);
    ref.notifier(coreStatusProvider).setState(CoreStatus::connected);
    ref.notifier(networkDetectionProvider).setState(NetworkDetectionState{false, std::nullopt});
}

// The run time is in milliseconds: 65000 is 1 minute 5 seconds. The address has to be set after
// `idle`, which clears the detection result.
void connected(ProviderContainer& ref, StillDashboardActions& actions) {
    idle(ref, actions);
    ref.notifier(runTimeProvider).setState(std::optional<qint64>(65000));
    ref.notifier(networkDetectionProvider).setState(NetworkDetectionState{false, address()});
}

// The whole column as the program fills it.
Make dashboard() {
    // The widget is made without a parent; the layout in DashboardScene adopts it. Returning a
    // function instead of a widget delays the making until the scene is built, when its actions
    // exist.
    return [](const std::shared_ptr<DashboardActions>& actions) { return makeStillDashboard(actions); };
}

Make header() {
    return [](const std::shared_ptr<DashboardActions>& actions) { return new HeaderView(actions); };
}

Make nodeCard() {
    return [](const std::shared_ptr<DashboardActions>& actions) {
        return new NodeSelectionCard(actions, [](QWidget&) {});
    };
}

// The connect button on its own, centred, with its backdrop.
class ButtonStage final : public QWidget {
public:
    // Button and backdrop are placed by hand in `resizeEvent`, not by a layout, because they
    // overlap. Qt holds resize events back until a widget is shown, so setting the height here
    // does not reach `resizeEvent` before both pointers are assigned. The extra 24 leaves 12 above
    // and 12 below the backdrop.
    explicit ButtonStage(const std::shared_ptr<DashboardActions>& actions) {
        setFixedHeight(ConnectionButton::backdropSize() + 24);
        m_button = new ConnectionButton(actions, this);
        m_backdrop = m_button->makeBackdrop(this);
        // A child made later lies on top, so without this the backdrop would cover the button.
        m_backdrop->stackUnder(m_button);
    }
    ConnectionButton* button() const { return m_button; }

protected:
    // Both are moved by half their own size from one shared centre, so they stay concentric at any
    // width. A stage 361 wide gives a centre at 180, the half pixel being dropped for both alike.
    void resizeEvent(QResizeEvent*) override {
        const QPoint centre(width() / 2, height() / 2);
        m_button->move(centre - QPoint(ConnectionButton::kSize / 2, ConnectionButton::kSize / 2));
        m_backdrop->move(centre -
                         QPoint(ConnectionButton::backdropSize() / 2, ConnectionButton::backdropSize() / 2));
    }

private:
    ConnectionButton* m_button;
    QWidget* m_backdrop;
};

Make buttonStage() {
    return [](const std::shared_ptr<DashboardActions>& actions) { return new ButtonStage(actions); };
}

using After = std::function<void(DashboardScene&, ManualUiClock&)>;

// The builder keeps copies of all its arguments, so it can outlive this call and the tables it is
// fed from. Each run makes a new page with a container of its own, and nothing carries over from
// one picture to the next.
SceneBuilder scene(Arrange arrange, Make make, bool fill = false, bool overlay = false, After after = {}) {
    return [arrange, make, fill, overlay, after](SceneContext& context) {
        auto page = std::make_unique<DashboardScene>(arrange, make, fill, overlay);
        // The callback holds its own copy of `after` but refers to the clock inside `context`, so
        // the context has to live until the callback has run.
        if (after)
            context.afterShown = [after, &clock = context.clock](QWidget& root) {
                // The cast is unchecked: the root handed back here has to be the very page
                // returned below, not a wrapper around it.
                after(static_cast<DashboardScene&>(root), clock);
            };
        return page;
    };
}

// The proxy running while the core connects again and no address is found: the check 8 s later shows
// the failure (and, with an overlay, its dialog).
void reconnectedWithoutAddress(ProviderContainer& ref, StillDashboardActions& actions) {
    idle(ref, actions);
    // Overrides the `connected` that `idle` has just set, so that `connectAgainAndWait` has a real
    // change from connecting to connected to make once the page is shown. The detection stays as
    // `idle` left it: finished, with no address.
    ref.notifier(coreStatusProvider).setState(CoreStatus::connecting);
    ref.notifier(runTimeProvider).setState(std::optional<qint64>(65000));
}

// A flip to global that the disk refused: the stored mode is back on the cards, and the notice tells of it.
void modeFlipRefused(DashboardScene& page, ManualUiClock& clock) {
    ProviderContainer& ref = page.container();
    // Writes a copy of the config in which the mode alone differs, so the other settings stay as
    // they are.
    const auto setMode = [&ref](Mode mode) {
        ref.notifier(patchClashConfigProvider).update([mode](const ClashConfig& config) {
            return with(config, &ClashConfig::mode, mode);
        });
    };
    // Two writes in a row, so the cards go through the flip and its return instead of being drawn
    // in rule mode from the start. The mode ends as rule whatever it was before.
    setMode(Mode::global);
    setMode(Mode::rule);
    // The notice goes through the overlay host, so the scene has to be registered with `overlay`
    // on; without a host the picture would lack it.
    if (OverlayHost* host = OverlayHost::of(&page))
        host->statusManager().message(appLocalizations().settingsSaveFailed());
    // The clock moves by hand, so the notice gets no time to come in unless it is given here.
    clock.advance(1s);
}

// The status changes first, so that the wait is counted from the moment of connecting. With a
// first check at 8 s the clock moves 8.1 s, just past it, and the check finds the address still
// absent.
void connectAgainAndWait(DashboardScene& page, ManualUiClock& clock) {
    page.container().notifier(coreStatusProvider).setState(CoreStatus::connected);
    clock.advance(ConnectionButton::kFirstCheck + 100ms);
}

} // namespace

// The caller takes over the returned widget, usually by giving it a parent. There is no overlay,
// so `host` is not set on its actions.
QWidget* makeStillDashboardTab() {
    return new DashboardScene(idle, dashboard(), true, false);
}

void registerDashboardScenes(SceneRegistry& registry) {
    registry.add(QStringLiteral("dashboard-column"), scene(idle, dashboard(), true), true);
    registry.add(QStringLiteral("dashboard-column-connected"), scene(connected, dashboard(), true), true);
    // Overlay and `after` step belong together here: `modeFlipRefused` looks for the host that the
    // fourth argument creates.
    registry.add(QStringLiteral("dashboard-mode-save-failed"), scene(idle, dashboard(), true, true, modeFlipRefused),
                 true);

    const std::pair<const char*, Arrange> dots[] = {
        {"header-dot-off",
         [](ProviderContainer& ref, StillDashboardActions&) {
             // Differs from "header-dot-error" further down in a single value: the core is
             // disconnected in both, but here `initProvider` is not set.
             ref.notifier(coreStatusProvider).setState(CoreStatus::disconnected);
         }},
        {"header-dot-connecting",
         [](ProviderContainer& ref, StillDashboardActions&) {
             ref.notifier(coreStatusProvider).setState(CoreStatus::connecting);
         }},
        {"header-dot-running",
         [](ProviderContainer& ref, StillDashboardActions& actions) { idle(ref, actions); }},
        {"header-dot-on", connected},
        {"header-dot-warning",
         [](ProviderContainer& ref, StillDashboardActions& actions) {
             idle(ref, actions);
             // Has to follow `idle`, which fills in two groups. The rest stays as for a core that
             // is up, so the empty group list is what sets this state apart from
             // "header-dot-running".
             ref.notifier(groupsProvider).setState({});
         }},
        {"header-dot-error",
         [](ProviderContainer& ref, StillDashboardActions&) {
             // With start-up marked as done, a disconnected core is no longer one that has yet to
             // start.
             ref.notifier(initProvider).setState(true);
             ref.notifier(coreStatusProvider).setState(CoreStatus::disconnected);
         }},
    };
    // The entries are copied into the builder, so the local table may go when this function
    // returns.
    for (const auto& [name, arrange] : dots)
        registry.add(QString::fromLatin1(name), scene(arrange, header()), false);
    registry.add(QStringLiteral("header-refreshing"),
                 scene(
                     [](ProviderContainer& ref, StillDashboardActions& actions) {
                         idle(ref, actions);
                         ref.notifier(loadingProvider(LoadingTag::profiles)).setState(true);
                     },
                     header()),
                 false);
    registry.add(QStringLiteral("header-kernel-status-dialog"),
                 scene(
                     [](ProviderContainer& ref, StillDashboardActions&) {
                         ref.notifier(initProvider).setState(true);
                         ref.notifier(coreStatusProvider).setState(CoreStatus::disconnected);
                         ref.notifier(coreErrorProvider).setState(QStringLiteral("socket done"));
                     },
                     header(), false, true,
                     [](QWidget& root, ManualUiClock&) {
                         // Run after the page is shown, with the overlay on, so that the dialog
                         // has a host. If the header holds no dot, the picture is taken without
                         // the dialog.
                         if (auto* dot = root.findChild<CoreStatusDot*>())
                             dot->showStatusDialog();
                     }),
                 false);

    const std::pair<const char*, Arrange> phases[] = {
        {"connect-button-idle", idle},
        {"connect-button-connecting",
         [](ProviderContainer& ref, StillDashboardActions& actions) {
             idle(ref, actions);
             ref.notifier(coreStatusProvider).setState(CoreStatus::connecting);
         }},
        {"connect-button-testing",
         [](ProviderContainer& ref, StillDashboardActions& actions) {
             idle(ref, actions);
             // A run time together with a running detection makes this phase;
             // "connect-button-connecting" above has no run time, and a core still connecting.
             ref.notifier(runTimeProvider).setState(std::optional<qint64>(2000));
             ref.notifier(networkDetectionProvider).setState(NetworkDetectionState{true, std::nullopt});
         }},
        {"connect-button-connected", connected},
    };
    for (const auto& [name, arrange] : phases)
        registry.add(QString::fromLatin1(name), scene(arrange, buttonStage()), true);
    // This scene and the next share state and waiting and differ in the overlay flag alone:
    // without a host the failure shows on the button, with one the dialog appears as well.
    registry.add(QStringLiteral("connect-button-failed"),
                 scene(reconnectedWithoutAddress, buttonStage(), false, false, connectAgainAndWait), true);
    registry.add(QStringLiteral("connect-failure-dialog"),
                 scene(reconnectedWithoutAddress, buttonStage(), false, true, connectAgainAndWait), true);

    const std::pair<const char*, Arrange> cards[] = {
        {"node-card-stopped", idle},
        {"node-card-no-node",
         [](ProviderContainer& ref, StillDashboardActions&) {
             // No profile and no groups are set, so there is no node to name although the core is
             // up.
             ref.notifier(coreStatusProvider).setState(CoreStatus::connected);
         }},
        {"node-card-manual",
         [](ProviderContainer& ref, StillDashboardActions& actions) {
             idle(ref, actions);
             // This state and `picking` belong to the actions, not to the container, which is why
             // the arrange functions receive both.
             actions.autoChoice.setState(false);
         }},
        {"node-card-picking",
         [](ProviderContainer& ref, StillDashboardActions& actions) {
             idle(ref, actions);
             actions.picking.setState(true);
         }},
        {"node-card-connecting",
         [](ProviderContainer& ref, StillDashboardActions& actions) {
             idle(ref, actions);
             // The next three scenes share a run time of one second and part ways after it: here
             // the core is connecting, in "detecting" a check is under way, and in "timeout" the
             // check is over without an address.
             ref.notifier(runTimeProvider).setState(std::optional<qint64>(1000));
             ref.notifier(coreStatusProvider).setState(CoreStatus::connecting);
         }},
        {"node-card-detecting",
         [](ProviderContainer& ref, StillDashboardActions& actions) {
             idle(ref, actions);
             ref.notifier(runTimeProvider).setState(std::optional<qint64>(1000));
             ref.notifier(networkDetectionProvider).setState(NetworkDetectionState{true, std::nullopt});
         }},
        {"node-card-timeout",
         [](ProviderContainer& ref, StillDashboardActions& actions) {
             idle(ref, actions);
             ref.notifier(runTimeProvider).setState(std::optional<qint64>(1000));
         }},
        {"node-card-connected", connected},
        {"node-card-long-name",
         [](ProviderContainer& ref, StillDashboardActions& actions) {
             // Repeats the steps of `idle` instead of calling it, because `idle` would fill in the
             // default node. The name carries markup and mixed scripts, the address is a long IPv6
             // one and the country code is in lower case, so one picture covers several awkward
             // inputs.
             ref.notifier(initProvider).setState(true);
             withProfile(
                 ref, QStringLiteral(
                          "<b>美国 洛杉矶</b> 高速专线 IPLC 家宽原生 Netflix Disney+ ChatGPT 解锁 x3.0 倍率 "
                          "很长很长的节点名称"));
             ref.notifier(coreStatusProvider).setState(CoreStatus::connected);
             ref.notifier(runTimeProvider).setState(std::optional<qint64>(1000));
             ref.notifier(networkDetectionProvider)
                 .setState(NetworkDetectionState{
                     false, address(QStringLiteral("2001:db8:85a3::8a2e:370:7334"), QStringLiteral("us"))});
             Q_UNUSED(actions);
         }},
    };
    for (const auto& [name, arrange] : cards)
        registry.add(QString::fromLatin1(name), scene(arrange, nodeCard()), true);
}

} // namespace velyn::screenshots
