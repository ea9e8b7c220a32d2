// The core settings page against the stand-in core: a change made on the page reaches the running core
// through the controller's debounced configuration update, and only through it.

#include "setup_fixture.h"

#include "common/throttle.h"
#include "config/config_services.h"
#include "config/config_view.h"
#include "core/core_event_manager.h"
#include "core/core_manager.h"
#include "core_ports.h"
#include "system_controller_ext.h"
#include "widgets/list/list_item.h"

#include <QTcpServer>

namespace velyn::test {
namespace {

class CoreSettingsUpdateTest : public ControllerFixture {
protected:
    void TearDown() override {
        page.reset();
        manager.reset();
        ports.reset();
        ControllerFixture::TearDown();
    }

    // The core manager over the controller's ports, as the root view wires it.
    void makeManager() {
        ports = std::make_unique<ControllerCorePorts>(*app, *container);
        manager =
            std::make_unique<CoreManager>(coreController(), coreEventManager(), debouncer, ports->ports());
        manager->watchState();
    }

    Debouncer debouncer;
    std::unique_ptr<ControllerCorePorts> ports;
    std::unique_ptr<CoreManager> manager;
    std::unique_ptr<AppConfigServices> services;
    std::unique_ptr<ConfigView> page;
};

TEST_F(CoreSettingsUpdateTest, ASwitchOnThePageReachesTheRunningCoreOnce) {
    addProfile(profileText(mixedPort));
    await(setup().applyProfile(true));
    makeManager();
    services = std::make_unique<AppConfigServices>(*app);
    page = std::make_unique<ConfigView>(*container, *services);

    // The update's quiet time never ends by itself here: it is run at once, and the core's answer to a
    // later command shows that whatever it sent has been answered.
    setup().setTimings({30ms, 1h});
    page->row(ConfigItem::allowLan)->tap();
    page->row(ConfigItem::tcpConcurrent)->tap();
    QCoreApplication::processEvents();
    ASSERT_TRUE(setup().flushDebounced(FunctionTag::updateConfig));
    ASSERT_TRUE(spinUntil([&] { return count(QStringLiteral("updateConfig")) > 0; }, 3s));
    settleWithCore();
    EXPECT_FALSE(setup().flushDebounced(FunctionTag::updateConfig)) << "both taps make one update";
    const QList<RecordedCommand> updates = recorded(QStringLiteral("updateConfig"));
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates[0].params["allow-lan"], true);
    EXPECT_EQ(updates[0].params["tcp-concurrent"], false);
    // A live setting needs no full set-up.
    EXPECT_EQ(count(QStringLiteral("setupConfig")), 1);

    // A setting outside the live set waits for the next full configuration: nothing is sent now.
    page->row(ConfigItem::appendSystemDns)->tap();
    QCoreApplication::processEvents();
    EXPECT_FALSE(setup().flushDebounced(FunctionTag::updateConfig));
    settleWithCore();
    EXPECT_EQ(count(QStringLiteral("updateConfig")), 1);
    EXPECT_TRUE(container->read(networkSettingProvider).appendSystemDns);
}

TEST(PortInUse, APortHeldByAnotherProgramIsInUse) {
    AppController app;
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    EXPECT_TRUE(app.system().isPortInUse(holder.serverPort()));
    const int free = freePort();
    EXPECT_FALSE(app.system().isPortInUse(free));
    // Out of range: no port at all, so nothing holds it.
    EXPECT_FALSE(app.system().isPortInUse(0));
    EXPECT_FALSE(app.system().isPortInUse(70000));

    AppConfigServices services(app);
    EXPECT_TRUE(await(services.isPortInUse(holder.serverPort())));
}

} // namespace
} // namespace velyn::test
