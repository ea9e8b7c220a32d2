#include "common/network_interfaces.h"
#include "common/utils.h"
#include "qt_printers.h"

#include "support/async.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

NetworkInterfaceInfo iface(const char* name, std::initializer_list<const char*> addresses) {
    NetworkInterfaceInfo info{QString::fromUtf8(name), {}};
    for (const char* address : addresses)
        info.addresses.append(QHostAddress(QString::fromUtf8(address)));
    return info;
}

TEST(NetworkInterfaceTests, RecogniseWifiNamesAndIPv4Addresses) {
    const struct {
        const char* name;
        bool wifi;
    } names[] = {{"wlan0", true}, {"WLAN1", true}, {"Wi-Fi", true},  {"en0", true},   {"eth0", true},
                 {"en1", false},  {"eth1", false}, {"utun3", false}, {"xen0", false}, {"wifi", false}};
    for (const auto& n : names)
        EXPECT_EQ(isWifi(iface(n.name, {})), n.wifi) << n.name;

    EXPECT_TRUE(includesIPv4(iface("x", {"fd00::1", "10.0.0.2"})));
    EXPECT_FALSE(includesIPv4(iface("x", {"fd00::1"})));
    EXPECT_FALSE(includesIPv4(iface("x", {})));
}

TEST(PickLocalIpAddress, PrefersWifiThenIPv4InterfacesThenIPv4Addresses) {
    const struct {
        QList<NetworkInterfaceInfo> interfaces;
        const char* expected;
    } cases[] = {
        {{}, ""},
        {{iface("en5", {}), iface("utun0", {})}, ""},
        {{iface("en5", {"192.168.1.5"}), iface("en0", {"10.0.0.7"})}, "10.0.0.7"},
        {{iface("utun0", {"fd00::2"}), iface("en5", {"192.168.1.5"})}, "192.168.1.5"},
        {{iface("en0", {"fd00::1", "10.0.0.7"})}, "10.0.0.7"},
        {{iface("en0", {"fd00::1"}), iface("en5", {"192.168.1.5"})}, "fd00::1"},
        {{iface("en0", {}), iface("en5", {"192.168.1.5"})}, "192.168.1.5"},
        {{iface("bridge0", {"172.16.0.1"}), iface("bridge1", {"172.16.0.2"})}, "172.16.0.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pickLocalIpAddress(c.interfaces), QString::fromUtf8(c.expected));
}

TEST(GetLocalIpAddress, YieldsANonLoopbackAddressOrNothing) {
    for (const NetworkInterfaceInfo& networkInterface : listNetworkInterfaces()) {
        EXPECT_FALSE(networkInterface.addresses.isEmpty());
        for (const QHostAddress& address : networkInterface.addresses) {
            EXPECT_FALSE(address.isLoopback()) << address.toString().toStdString();
            EXPECT_FALSE(address.isLinkLocal()) << address.toString().toStdString();
        }
    }
    const QString address = test::await(getLocalIpAddress());
    EXPECT_EQ(address, pickLocalIpAddress(listNetworkInterfaces()));
}

} // namespace
} // namespace velyn
