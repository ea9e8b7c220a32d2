#include "controller/app_harness.h"

#include <QFileInfo>

namespace velyn::test {
namespace {

using namespace std::chrono_literals;

// Desktop services keeping their undo records in the harness's home, as the program does: made again over
// the same home and machine, they are the next run's.
std::unique_ptr<DesktopServices> desktopWithUndoRecords(ControllerHarness& harness) {
    DesktopServices::Options options;
    options.tools = harness.mac.tools();
    options.corePath = QString::fromUtf8(fakeCorePath());
    options.showRequestFilePath = harness.dir.filePath(QStringLiteral("home/Velyn.show"));
    options.dnsUndoFilePath = harness.dir.filePath(QStringLiteral("home/dns-undo.json"));
    options.proxyUndoFilePath = harness.dir.filePath(QStringLiteral("home/proxy-undo.json"));
    options.exitProcess = [](int) {};
    return std::make_unique<DesktopServices>(
        harness.app,
        DesktopServices::Platforms{harness.window, &harness.tray, harness.links, harness.device,
                                   harness.messenger},
        options);
}

TEST(LeftoverChanges, TheStartAfterARunKilledInTunModePutsBackItsDnsAndProxy) {
    ControllerHarness harness;
    harness.desktop.reset();
    const QString dnsRecord = harness.dir.filePath(QStringLiteral("home/dns-undo.json"));
    const QString proxyRecord = harness.dir.filePath(QStringLiteral("home/proxy-undo.json"));
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    {
        // The first run: the system proxy on and the resolver added, as in TUN mode; then it is killed, so
        // nothing of its exit sequence runs.
        std::unique_ptr<DesktopServices> killed = desktopWithUndoRecords(harness);
        ASSERT_TRUE(await(killed->proxy().startProxy(7890, {})));
        await(killed->macOS().updateDns(false));
        ASSERT_EQ(harness.dnsServers(), Json::array({"192.168.1.1", "1.1.1.1"}));
        for (const QString& record : {dnsRecord, proxyRecord})
            EXPECT_EQ(QFileInfo(record).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                      ownerOnly)
                << record.toStdString();
    }
    ASSERT_TRUE(harness.anySystemProxyOn());

    // The next run puts both back during its start.
    harness.desktop = desktopWithUndoRecords(harness);
    await(harness.app.attach(harness.ref()));
    EXPECT_EQ(harness.dnsServers(), Json::array({"192.168.1.1"}));
    EXPECT_FALSE(harness.anySystemProxyOn());
    EXPECT_FALSE(QFile::exists(dnsRecord));
    EXPECT_FALSE(QFile::exists(proxyRecord));

    // Adding and restoring from then on never brings the added server back.
    await(harness.desktop->macOS().updateDns(false));
    await(harness.desktop->macOS().updateDns(false));
    await(harness.desktop->macOS().updateDns(true));
    EXPECT_EQ(harness.dnsServers(), Json::array({"192.168.1.1"}));
}

} // namespace
} // namespace velyn::test
