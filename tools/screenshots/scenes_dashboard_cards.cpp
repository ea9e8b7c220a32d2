/*
 * Draws the dashboard's cards in a scrolling column, over services that hold state and carry out
 * nothing. A builder takes a services object from a CardsScene, arranges it, adds captions and
 * cards, and calls `finish` last. Cards made over the same services object share its state, so
 * showing several states side by side takes one object for each. The scene owns these objects and
 * deletes the cards before them. The help sheet is the one thing that waits until the page is
 * shown.
 */
#include "scenes.h"
#include "still_services.h"

#include "common/clock.h"
#include "common/detached.h"
#include "dashboard/cards/dashboard_cards.h"
#include "dashboard/cards/mode_cards.h"
#include "dashboard/cards/mode_help_sheet.h"
#include "models/clash_config.h"
#include "state/app_state_providers.h"
#include "state/derived_providers.h"
#include "state/network_detection.h"
#include "state/profile_inputs.h"
#include "state/settings_providers.h"
#include "state/state_container.h"
#include "theme/theme_manager.h"
#include "widgets/overlay_host.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace velyn::screenshots {

namespace {

// Both are in seconds, the unit that `run`, `profile` and `addSecs` take. Being 64-bit, they keep
// products such as 400 * kDay in 64 bits too.
constexpr qint64 kHour = 3600;
constexpr qint64 kDay = 24 * kHour;

// The cards' services for a still picture: state of their own, set up by the scene, and operations that
// do nothing.
class StillDashboardServices final : public QuietCardServices {
public:
    // ---- Arranging the state

    void tips(std::initializer_list<const char*> texts) {
        // Replaces the whole client info with one that has nothing but "tips", so anything set in
        // it earlier is lost.
        Json list = Json::array();
        for (const char* text : texts)
            list.push_back(text);
        info.setState(ClientInfo(Json{{"tips", list}}));
    }
    // Takes seconds, while the run time is kept in milliseconds: 60 becomes 60000. It also marks
    // the core as connected, so a scene that wants another core status has to set it after this
    // call.
    void run(qint64 seconds, qint64 up, qint64 down) {
        container.notifier(runTimeProvider).setState(seconds * 1000);
        container.notifier(totalTrafficProvider).setState(Traffic{up, down});
        container.notifier(coreStatusProvider).setState(CoreStatus::connected);
    }
    void detection(bool loading, std::optional<IpInfo> ip) {
        container.notifier(networkDetectionProvider).setState(NetworkDetectionState{loading, ip});
    }
    // The one subscription profile: from an address unless `fromFile`, updated `updatedAgo` seconds ago
    // (none: never), expiring `expiresIn` seconds from now (none: no expiry known).
    void profile(std::optional<qint64> updatedAgo, std::optional<qint64> expiresIn, bool fromFile = false) {
        // Read once, so that the age and the expiry are measured from the same instant.
        const QDateTime now = Clock::instance().nowLocal();
        Profile p;
        p.id = 1;
        p.label = QStringLiteral("Velyn");
        p.url = fromFile ? QString() : QStringLiteral("https://sub.example.com/s/4f2a");
        if (updatedAgo)
            p.lastUpdateDate = now.addSecs(-*updatedAgo);
        // An expiry of 0 stands for none known. Otherwise it is an absolute time in seconds: an
        // `expiresIn` of -2 * kDay, which is -172800, gives a moment two days in the past, and so
        // an expired subscription.
        p.subscriptionInfo = SubscriptionInfo{0, 0, 0, expiresIn ? now.toSecsSinceEpoch() + *expiresIn : 0};
        container.notifier(profilesProvider).setState({p});
        container.notifier(currentProfileIdProvider).setState(p.id);
    }
    // The key is spelled out from the id 1 that `profile` assigns; if that id changes, this text
    // has to change with it.
    void updating() { container.notifier(isUpdatingProvider(QStringLiteral("profile_1"))).setState(true); }
    void config(Mode mode, bool tun) {
        container.notifier(patchClashConfigProvider).update([mode, tun](ClashConfig c) {
            c.mode = mode;
            c.tun.enable = tun;
            return c;
        });
        // On means in force: the core holds its rights.
        container.notifier(realTunEnableProvider).setState(tun);
    }
    // The address goes in before the status, because it is the status change that watchers hear
    // of, and they may read the address at once.
    void signIn(const QString& address) {
        email = address;
        auth.setState(AuthStatus::authenticated);
    }
};

using CardFactory = QWidget* (*)(DashboardCardServices&, QWidget*);

// A scrolling column of cards on the page colour, each group of cards over services of its own; a caption
// names each state. The cards go before their services.
class CardsScene final : public QWidget {
public:
    CardsScene() {
        // The content follows the width of the scroll area, and both bars are hidden so that none
        // appears in the picture, even when the column is taller than the page.
        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_content = new QWidget;
        // Neither the content nor, further down, the viewport paints a background, so the page
        // colour from `paintEvent` shows between the cards.
        m_content->setAutoFillBackground(false);
        m_column = new QVBoxLayout(m_content);
        m_column->setContentsMargins(8, 12, 8, 24);
        m_column->setSpacing(2);
        scroll->setWidget(m_content);
        scroll->viewport()->setAutoFillBackground(false);
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(scroll);
        new OverlayHost(*this);
    }
    // The QWidget base would delete its children after the members, `m_services` among them, are
    // already gone. Deleting them here lets the cards leave while their services still exist.
    ~CardsScene() override { qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly)); }

    // Makes a new object at each call, so keep the returned reference when several cards are to
    // share one state. The objects are held by pointer, so the reference stays valid while the
    // vector grows.
    StillDashboardServices& services() {
        m_services.push_back(std::make_unique<StillDashboardServices>());
        return *m_services.back();
    }
    void caption(const QString& text) {
        auto* label = new QLabel(text, m_content);
        // Keeps a caption as written, even if it contains characters that a label would take for
        // markup.
        label->setTextFormat(Qt::PlainText);
        QFont font = label->font();
        font.setPixelSize(11);
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, currentTheme().muted);
        label->setPalette(palette);
        label->setContentsMargins(8, 10, 8, 0);
        m_column->addWidget(label);
    }
    // The card is made without a parent and adopted by the content when it enters the layout. It
    // may keep a reference to `services`, so pass an object obtained from this scene's
    // `services()`, which outlives the card.
    QWidget* add(CardFactory make, StillDashboardServices& services) {
        QWidget* card = make(services, nullptr);
        m_column->addWidget(card);
        return card;
    }
    // Call it once, after the last card: the stretch takes the spare height at the bottom, and a
    // card added after it would be pushed down there.
    void finish() { m_column->addStretch(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), currentTheme().page); }

private:
    std::vector<std::unique_ptr<StillDashboardServices>> m_services;
    QWidget* m_content;
    QVBoxLayout* m_column;
};

// The cards in the dashboard's order, on a running connection.
void runningColumn(CardsScene& scene, StillDashboardServices& s) {
    s.tips({"本周五 23:00–24:00 线路维护，期间可能短暂断线", "邀请好友注册，双方各得 7 天会员"});
    // The run time is 2 h 14 min 9 s, or 8049 s. The upload comes to about 356.4 MiB and the
    // download to about 2.3 GiB. The LL is needed because 2 GiB alone is 2147483648, one more than
    // a 32-bit int can hold.
    s.run(2 * kHour + 14 * 60 + 9, 356 * 1024 * 1024 + 400 * 1024,
          2LL * 1024 * 1024 * 1024 + 300 * 1024 * 1024);
    s.detection(false, IpInfo{QStringLiteral("203.0.113.58"), QStringLiteral("jp")});
    s.profile(3 * kHour, 96 * kDay);
    s.config(Mode::rule, false);
    s.signIn(QStringLiteral("mei.chen@example.com"));
    // The six cards share `s`, so they tell one consistent story. `finish` is left to the caller.
    scene.add(&makeNoticesCarousel, s);
    scene.add(&makeNodeUpdateTimeBar, s);
    scene.add(&makeProxyModeCard, s);
    scene.add(&makeTunToggleCard, s);
    scene.add(&makeInfoCardsScroll, s);
    scene.add(&makeStatisticsView, s);
}

std::unique_ptr<QWidget> dashboardColumn(SceneContext&) {
    auto scene = std::make_unique<CardsScene>();
    runningColumn(*scene, scene->services());
    scene->finish();
    return scene;
}

// Signed out, stopped, nothing downloaded yet: the notices and the age bar take no room.
std::unique_ptr<QWidget> idleColumn(SceneContext&) {
    auto scene = std::make_unique<CardsScene>();
    StillDashboardServices& s = scene->services();
    // Just the detection is set, to finished without a result. The cards and their order are those
    // of the running column, so the two pictures can be compared card by card.
    s.detection(false, std::nullopt);
    scene->add(&makeNoticesCarousel, s);
    scene->add(&makeNodeUpdateTimeBar, s);
    scene->add(&makeProxyModeCard, s);
    scene->add(&makeTunToggleCard, s);
    scene->add(&makeInfoCardsScroll, s);
    scene->add(&makeStatisticsView, s);
    scene->finish();
    return scene;
}

// The network and subscription cards through their states, one strip each.
std::unique_ptr<QWidget> infoStates(SceneContext&) {
    auto scene = std::make_unique<CardsScene>();
    struct Row {
        const char* caption;
        bool started;
        CoreStatus core;
        bool loading;
        std::optional<IpInfo> ip;
        // Seconds from now, negative when past. The extra hour in rows such as 3 * kDay + kHour,
        // 262800 s, keeps the remaining time above three full days even if some time passes before
        // the card is drawn.
        std::optional<qint64> expiresIn;
        const char* email;
    };
    const IpInfo us{QStringLiteral("198.51.100.23"), QStringLiteral("us")};
    const Row rows[] = {
        {"stopped, checking at start-up · no expiry · signed out", false, CoreStatus::connected, true,
         std::nullopt, std::nullopt, ""},
        {"stopped, last result kept · expired", false, CoreStatus::connected, false, us, -2 * kDay,
         "a.very.long.address.for.one.account@example-mail.com"},
        {"core connecting · 3 days left", true, CoreStatus::connecting, false, std::nullopt, 3 * kDay + kHour,
         "li@example.com"},
        {"detecting · 20 days left", true, CoreStatus::connected, true, std::nullopt, 20 * kDay + kHour,
         "li@example.com"},
        {"timeout · date", true, CoreStatus::connected, false, std::nullopt, 400 * kDay, "li@example.com"},
        {"connected, three-letter code", true, CoreStatus::connected, false,
         IpInfo{QStringLiteral("2001:db8:85a3::8a2e:370:7334"), QStringLiteral("GBR")}, 45 * kDay,
         "li@example.com"},
    };
    for (const Row& row : rows) {
        // New services for each row, so nothing set for one strip leaks into the next.
        StillDashboardServices& s = scene->services();
        if (row.started)
            s.run(60, 0, 0);
        // Has to come after `run`, which sets the core to connected; the other way round, the
        // "core connecting" row would lose its status.
        s.container.notifier(coreStatusProvider).setState(row.core);
        s.detection(row.loading, row.ip);
        // Without an expiry the row gets no profile at all, not a profile whose expiry is unknown.
        if (row.expiresIn)
            s.profile(kHour, row.expiresIn);
        if (*row.email)
            s.signIn(QString::fromUtf8(row.email));
        scene->caption(QString::fromUtf8(row.caption));
        scene->add(&makeInfoCardsScroll, s);
    }
    scene->finish();
    return scene;
}

// The notices, the age bar, the mode and the TUN card in their other states.
std::unique_ptr<QWidget> controlStates(SceneContext&) {
    auto scene = std::make_unique<CardsScene>();
    {
        StillDashboardServices& s = scene->services();
        s.tips({"<b>通知</b>：新加坡 02、东京 05、洛杉矶 11 节点已恢复；香港 03 节点今晚 22:00 起维护两小时，"
                "维护期间请切换到其他节点，给您带来的不便敬请谅解。如有问题请联系客服。"});
        scene->caption(QStringLiteral("one long notice (markup stays text)"));
        scene->add(&makeNoticesCarousel, s);
    }
    struct Bar {
        const char* caption;
        std::optional<qint64> updatedAgo;
        bool fromFile;
        bool updating;
    };
    for (const Bar& bar :
         {Bar{"never updated", std::nullopt, false, false}, Bar{"stale: two days", 2 * kDay, false, false},
          Bar{"updating", 2 * kDay, false, true}, Bar{"from a file", 40 * 60, true, false}}) {
        StillDashboardServices& s = scene->services();
        // The expiry is the same in all four rows, so the bars differ by age, origin and the
        // update flag alone.
        s.profile(bar.updatedAgo, 30 * kDay, bar.fromFile);
        // The "updating" row is as old as the "stale" one, two days, so the flag accounts for the
        // whole difference between the two bars.
        if (bar.updating)
            s.updating();
        scene->caption(QString::fromUtf8(bar.caption));
        scene->add(&makeNodeUpdateTimeBar, s);
    }
    struct Modes {
        const char* caption;
        Mode mode;
        bool tun;
    };
    for (const Modes& m : {Modes{"global mode, TUN on", Mode::global, true},
                           Modes{"direct mode (neither selected)", Mode::direct, false}}) {
        StillDashboardServices& s = scene->services();
        // The mode card and the TUN card below share these services, so one call arranges both.
        s.config(m.mode, m.tun);
        scene->caption(QString::fromUtf8(m.caption));
        scene->add(&makeProxyModeCard, s);
        scene->add(&makeTunToggleCard, s);
    }
    scene->finish();
    return scene;
}

// The mode help sheet opened from the running column.
std::unique_ptr<QWidget> modeHelp(SceneContext& context) {
    auto scene = std::make_unique<CardsScene>();
    runningColumn(*scene, scene->services());
    scene->finish();
    // The sheet is opened from a button that has to be on screen first, hence after showing. If no
    // such button is found, the plain running column is what the picture shows.
    context.afterShown = [](QWidget& root) {
        if (auto* help = root.findChild<ModeHelpButton*>())
            runDetached(showModeHelpSheet(*help), QStringLiteral("screenshot mode help"));
    };
    return scene;
}

} // namespace

// The builder functions are handed over uncalled, so registering builds no widget; a scene comes
// into being when its builder is run.
void registerDashboardCardScenes(SceneRegistry& registry) {
    registry.add(QStringLiteral("dashboard-cards-running"), dashboardColumn, true);
    registry.add(QStringLiteral("dashboard-cards-idle"), idleColumn, true);
    registry.add(QStringLiteral("dashboard-cards-info-states"), infoStates, true);
    registry.add(QStringLiteral("dashboard-cards-control-states"), controlStates, true);
    registry.add(QStringLiteral("dashboard-cards-mode-help"), modeHelp, true);
}

} // namespace velyn::screenshots
