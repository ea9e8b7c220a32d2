/*
 * Runs the card services with a live state container and application controller instead of a
 * recording double, so each request can be read back as a change of state. A test starts a
 * service's coroutine with runDetached and reads the container on the next line, so the change
 * must have arrived by the time that call returns. Account state and purchases go to the stubbed
 * screens, and messages go through the global state to the recording host. The fixture ties these
 * together and has to undo its one global registration at the end.
 */
#include "card_fixture.h"

#include "app_controller.h"
#include "common/detached.h"
#include "screen_services.h"
#include "state/global_state.h"
#include "storage/string_preferences.h"

namespace velyn::test {
namespace {

// The screens' services around a state container, signed in as one user; the purchase is recorded.
class ScreensStub final : public ScreenServices {
public:
    // The container is kept by reference, so it must outlive the stub; the fixture declares it
    // first for that reason.
    explicit ScreensStub(ProviderContainer& container)
        : m_container(container) {}

    ProviderContainer& ref() override { return m_container; }
    AuthService& auth() override { return m_account; }
    Notifier<AuthStatus>& authState() override { return m_authState; }
    AccountStatusNotifier& accountStatus() override { return m_accountStatus; }
    StringPreferencesOpener preferences() override { return {}; }
    QCoro::Task<void> stopProxy() override { co_return; }
    QCoro::Task<void> refreshSubscriptionNow() override { co_return; }
    // The count goes up before the coroutine returns, so a test can read it as soon as the
    // detached call is back.
    QCoro::Task<void> openBuyPage() override {
        ++buyPages;
        co_return;
    }
    void printLine(const QString&) override {}

    int buyPages = 0;

private:
    ProviderContainer& m_container;
    IdleAccount m_account;
    Notifier<AuthStatus> m_authState{AuthStatus::unauthenticated};
    AccountStatusNotifier m_accountStatus;
};

// Keeps the text of each notice and drops its action. A message dialog answers at once with no
// choice, so no test waits for a user.
class RecordingHost final : public MessageHost {
public:
    void showNotifier(const QString& text, const std::optional<MessageAction>&) override { notices << text; }
    QCoro::Task<std::optional<bool>> showMessage(QString, MessageOptions) override { co_return std::nullopt; }
    QStringList notices;
};

// The program's card services act on the state through the application controller.
class AppCardServicesTest : public ::testing::Test {
protected:
    AppCardServicesTest() {
        // The callback is empty on purpose: what counts is holding the subscription, which gives
        // the configuration a listener from before the controller is attached until the fixture
        // goes.
        keepConfig =
            container.listen(patchClashConfigProvider, [](const ClashConfig&, const ClashConfig&) {});
        app.attachWithoutInit(container);
        globalState().setMessageHost(&host);
    }
    // The global state outlives each fixture. This body runs before the members are destroyed, so
    // the pointer is cleared while the host still exists.
    ~AppCardServicesTest() override { globalState().setMessageHost(nullptr); }

    // Order matters here: the later members are built from the container, the controller and the
    // screens, and are destroyed before them.
    ProviderContainer container{emptyStorageOverrides()};
    Subscription keepConfig;
    AppController app;
    ScreensStub screens{container};
    RecordingHost host;
    AppDashboardCardServices services{app, screens};
};

TEST_F(AppCardServicesTest, ModeTunAndAddressChecksGoThroughTheController) {
    // The counter is compared with its starting value, so the test doesn't depend on where it
    // begins.
    const qint64 checks = container.read(checkIpNumProvider);

    runDetached(services.changeMode(Mode::global), QStringLiteral("test"));
    EXPECT_EQ(container.read(patchClashConfigProvider).mode, Mode::global);
    EXPECT_EQ(container.read(checkIpNumProvider), checks + 1) << "a mode change asks for a check";

    // The same call flips TUN each time: off to on, then on to off.
    runDetached(services.updateTun(), QStringLiteral("test"));
    EXPECT_TRUE(container.read(patchClashConfigProvider).tun.enable);
    runDetached(services.updateTun(), QStringLiteral("test"));
    EXPECT_FALSE(container.read(patchClashConfigProvider).tun.enable);

    runDetached(services.addCheckIp(), QStringLiteral("test"));
    // The mode change added one and this request adds one, which makes two; the two TUN flips in
    // between added none.
    EXPECT_EQ(container.read(checkIpNumProvider), checks + 2);
}

TEST_F(AppCardServicesTest, StateAccountPurchaseAndMessagesComeFromTheScreensServicesAndTheGlobalState) {
    // Addresses are compared, not contents: the services must hand out the very same objects, or
    // cards would listen to a copy that doesn't change.
    EXPECT_EQ(&services.ref(), &container);
    EXPECT_EQ(&services.authState(), &screens.authState());
    EXPECT_EQ(services.currentUser(), std::nullopt);
    EXPECT_EQ(&services.clientInfo(),
              static_cast<Notifier<std::optional<ClientInfo>>*>(&clientInfoNotifier()));
    runDetached(services.openBuyPage(), QStringLiteral("test"));
    EXPECT_EQ(screens.buyPages, 1);
    services.showNotifier(QStringLiteral("hello"));
    EXPECT_EQ(host.notices, QStringList{QStringLiteral("hello")});
}

} // namespace
} // namespace velyn::test
