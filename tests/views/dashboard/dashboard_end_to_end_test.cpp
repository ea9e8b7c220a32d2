// The dashboard tab of the program, over the real application controller, the stand-in core and the
// stand-ins for the macOS tools: the connect button starts the proxy, which sets the system proxy, and
// stops it again.

#include "controller/app_harness.h"

#include "account/auth_service.h"
#include "dashboard/connection_button.h"
#include "dashboard/connection_issue_dialog.h"
#include "dashboard/dashboard_view.h"
#include "dashboard/header_view.h"
#include "dashboard/node_selection_card.h"
#include "desktop/proxy_manager.h"
#include "home_shell.h"
#include "quick_connect_host.h"
#include "screen_services.h"
#include "services/latency_test.h"
#include "state/account_providers.h"
#include "state/derived_providers.h"
#include "state/network_detection.h"
#include "state/profile_inputs.h"
#include "storage/app_path.h"
#include "support/ui_flush.h"
#include "widgets/motion/entrance.h"
#include "widgets/overlay_host.h"
#include "wiring/program_dashboard.h"
#include "wiring/program_pages.h"

#include <QTcpServer>
#include <QTest>
#include <QVBoxLayout>

namespace velyn::test {
namespace {

// Nobody signed in; the dashboard's header reaches the account only for a refresh, which this test does
// not press.
class NoAccount final : public AuthService {
public:
    AuthStatus status() const override { return AuthStatus::unauthenticated; }
    std::optional<AuthUser> user() const override { return std::nullopt; }
    QCoro::Task<bool> login(QString, QString) override { co_return false; }
    QCoro::Task<void> logout() override { co_return; }
    QCoro::Task<ClientInfo> fetchClientInfo() override { co_return ClientInfo{}; }
    QCoro::Task<Json> clientApi(QByteArray, QString, std::optional<Json>) override {
        co_return Json::object();
    }
    QCoro::Task<std::optional<SubscriptionResponse>> fetchSubscription() override { co_return std::nullopt; }
    QCoro::Task<void> refreshSession() override { co_return; }
};

class DashboardScreens final : public ScreenServices {
public:
    explicit DashboardScreens(ProviderContainer& ref)
        : m_ref(ref) {}
    ProviderContainer& ref() override { return m_ref; }
    AuthService& auth() override { return m_account; }
    Notifier<AuthStatus>& authState() override { return m_authState; }
    AccountStatusNotifier& accountStatus() override { return m_status; }
    StringPreferencesOpener preferences() override { return {}; }
    QCoro::Task<void> stopProxy() override { co_return; }
    QCoro::Task<void> refreshSubscriptionNow() override { co_return; }
    QCoro::Task<void> openBuyPage() override { co_return; }
    void printLine(const QString&) override {}

private:
    ProviderContainer& m_ref;
    NoAccount m_account;
    Notifier<AuthStatus> m_authState{AuthStatus::unauthenticated};
    AccountStatusNotifier m_status;
};

QString profileWithPort(qint64 mixedPort) {
    return QStringLiteral("mixed-port: %1\n"
                          "mode: rule\n"
                          "proxies:\n"
                          "  - {name: node-a, type: ss, server: 127.0.0.1, port: 1, cipher: aes-128-gcm, "
                          "password: x}\n"
                          "proxy-groups:\n"
                          "  - {name: Proxy, type: select, proxies: [node-a, DIRECT]}\n"
                          "rules:\n"
                          "  - MATCH,DIRECT\n")
        .arg(mixedPort);
}

// A machine whose proxies are all off, the controller attached without the start sequence, the system proxy
// following the proxy state as the root view has it, and the one profile served on the harness's own port.
class DashboardEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProviderContainer& ref = harness.ref();
        harness.mac.setState(
            Json{{"services", Json::array({Json{{"name", "Wi-Fi"}, {"device", "en0"}, {"enabled", true}}})},
                 {"defaultInterface", "en0"},
                 {"dns", Json{{"Wi-Fi", Json::array({"192.168.1.1"})}}},
                 {"proxies", Json{{"Wi-Fi", Json{{"web", Json{{"enabled", false}}},
                                                 {"secureweb", Json{{"enabled", false}}},
                                                 {"socks", Json{{"enabled", false}}}}}}}});
        ASSERT_FALSE(harness.anySystemProxyOn());
        harness.app.attachWithoutInit(ref);
        ref.notifier(initProvider).setState(true);

        proxyWatch = ref.watch(proxyStateProvider,
                               [this](const ProxyState& state) { proxyManager.onProxyState(state); });

        mixedPort = ref.read(patchClashConfigProvider).mixedPort;
        harness.addProfile(4243, profileWithPort(mixedPort));
    }

    // The program's dashboard tab in a shown window with its overlay.
    TavoDashboardView* showDashboard(QWidget& root, ScreenServices& screens, QuickConnect& quick) {
        root.resize(420, 760);
        auto* layout = new QVBoxLayout(&root);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = qobject_cast<TavoDashboardView*>(makeDashboardTab(harness.app, screens, quick, {}));
        if (view)
            layout->addWidget(view);
        new OverlayHost(root);
        root.show();
        return view;
    }

    void TearDown() override {
        // The system proxy's walks end before their objects go.
        EXPECT_TRUE(spinUntil([&] { return !harness.desktop->networkChangesUnderWay(); }, 30s))
            << "a change of the system proxy was left running";
        proxyWatch.cancel();
    }

    ControllerHarness harness;
    ProxyManager proxyManager{harness.desktop->proxy()};
    Subscription proxyWatch;
    qint64 mixedPort = 0;
};

TEST_F(DashboardEndToEndTest, TheConnectButtonStartsAndStopsTheProxyAndTheSystemProxyFollows) {
    ProviderContainer& ref = harness.ref();
    // Quick connect over this controller, choosing automatically: its tests find no answering node, and
    // the start goes ahead with the node selected.
    LatencyTestOptions latency;
    latency.answerWait = 2s;
    QuickConnectTimings timings;
    timings.testWait = 2s;
    QuickConnect quick(controllerQuickConnectHost(harness.app, latency), timings,
                       []() -> QCoro::Task<KeyValueStore*> { co_return nullptr; });
    DashboardScreens screens(ref);

    {
        QWidget root;
        TavoDashboardView* view = showDashboard(root, screens, quick);
        ASSERT_NE(view, nullptr);
        ConnectionButton* button = view->connectButton();
        ASSERT_TRUE(spinUntil(
            [&] {
                return button->isVisible() &&
                       view->buttonEntrance()->phase() == motion::EntranceBox::Phase::entered;
            },
            3s));
        EXPECT_EQ(button->phase(), ConnectPhase::idle);

        // The header's refresh with nobody signed in: the controller's guarded run shows the failure, the
        // loading flag comes and goes, and an address check is asked for all the same.
        const qint64 checksBefore = ref.read(checkIpNumProvider);
        QAbstractButton* refresh = view->header()->refreshButton();
        QTest::mouseClick(refresh, Qt::LeftButton, Qt::NoModifier, refresh->rect().center());
        EXPECT_TRUE(ref.read(loadingProvider(LoadingTag::profiles)));
        EXPECT_TRUE(spinUntil([&] { return ref.read(checkIpNumProvider) > checksBefore; }, 5s));
        EXPECT_TRUE(harness.messages.dialogs.contains(QStringLiteral("订阅内容为空，请稍后重试")))
            << harness.messages.dialogs.join(QStringLiteral(" | ")).toStdString();
        // The spinner shows for at least a second.
        EXPECT_TRUE(spinUntil([&] { return !ref.read(loadingProvider(LoadingTag::profiles)); }, 3s));
        EXPECT_TRUE(refresh->isEnabled());

        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        ASSERT_TRUE(spinUntil(
            [&] {
                return ref.read(isStartProvider) && ref.read(coreStatusProvider) == CoreStatus::connected;
            },
            15s));
        // The system proxy is set one kind at a time (web, secure web, SOCKS): wait for the web proxy itself.
        EXPECT_TRUE(spinUntil(
            [&] { return harness.mac.state()["proxies"]["Wi-Fi"]["web"].value("port", 0) == mixedPort; }, 5s))
            << harness.mac.state().dump();
        // The public address, as the lookup services would report it through the proxy.
        IpInfo address;
        address.ip = QStringLiteral("203.0.113.7");
        address.countryCode = QStringLiteral("JP");
        ref.notifier(networkDetectionProvider).setState(NetworkDetectionState{false, address});
        EXPECT_TRUE(spinUntil([&] { return button->phase() == ConnectPhase::connected; }, 3s));
        EXPECT_EQ(view->nodeCard()->text().statusLine, QStringLiteral("203.0.113.7"));

        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        EXPECT_TRUE(spinUntil([&] { return !ref.read(isStartProvider); }, 5s));
        EXPECT_TRUE(spinUntil([&] { return !harness.anySystemProxyOn(); }, 5s)) << harness.mac.state().dump();
        EXPECT_EQ(button->phase(), ConnectPhase::idle);
    }
}

// A core that cannot take the configuration (its mixed port held by another program): the button shows the
// failure and its dialog, and the system proxy never points at the port.
TEST_F(DashboardEndToEndTest, ARefusedConfigurationShowsTheFailureAndLeavesTheSystemProxyOff) {
    ProviderContainer& ref = harness.ref();
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::Any, static_cast<quint16>(mixedPort)));
    QuickConnect quick(controllerQuickConnectHost(harness.app, LatencyTestOptions{}), QuickConnectTimings{},
                       []() -> QCoro::Task<KeyValueStore*> { co_return nullptr; });
    quick.autoFlag().setState(false);
    DashboardScreens screens(ref);
    QWidget root;
    TavoDashboardView* view = showDashboard(root, screens, quick);
    ASSERT_NE(view, nullptr);
    ConnectionButton* button = view->connectButton();
    ASSERT_TRUE(spinUntil([&] { return button->isVisible(); }, 3s));

    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    ASSERT_TRUE(spinUntil([&] { return ref.read(startFailedProvider); }, 10s));
    EXPECT_EQ(button->phase(), ConnectPhase::failed);
    EXPECT_TRUE(spinUntil([&] { return root.findChild<ConnectionIssueDialog*>() != nullptr; }, 3s))
        << "no failure dialog";
    EXPECT_FALSE(ref.read(isStartProvider));
    EXPECT_FALSE(harness.anySystemProxyOn()) << harness.mac.state().dump();
    EXPECT_TRUE(harness.mac.callsOf(QStringLiteral("networksetup"), QStringLiteral("-setwebproxy")).isEmpty())
        << "the system proxy was pointed at the core";
}

TEST(DashboardHomePage, TheProgramsHomePageShowsTheDashboardOnItsFirstTabOnly) {
    ControllerHarness harness;
    harness.app.attachWithoutInit(harness.ref());
    DashboardScreens screens(harness.ref());
    for (const int width : {420, 1100}) {
        std::unique_ptr<QWidget> page(makeHomePage(screens, harness.app));
        page->resize(width, 760);
        page->show();
        QApplication::processEvents();
        auto* home = qobject_cast<VelynHome*>(page.get());
        ASSERT_NE(home, nullptr);
        EXPECT_NE(qobject_cast<TavoDashboardView*>(home->pageOf(VelynHome::HomeTab::dashboard)), nullptr)
            << width;
        EXPECT_EQ(qobject_cast<TavoDashboardView*>(home->pageOf(VelynHome::HomeTab::settings)), nullptr)
            << width;
    }
    // The pages' deferred deletions run while the harness is still there.
    flushQueued();
}

} // namespace
} // namespace velyn::test
