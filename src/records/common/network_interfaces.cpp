/*
 * Lists the machine's usable addresses and picks one to stand for it on the local network. The
 * pick works on whatever list it is given, so it does not rely on the filtering done by the
 * listing.
 */
#include "common/network_interfaces.h"

#include <QNetworkInterface>

#include <algorithm>

namespace velyn {

bool isWifi(const NetworkInterfaceInfo& networkInterface) {
    const QString name = networkInterface.name.toLower();
    return name.contains(QLatin1String("wlan")) || name.contains(QLatin1String("wi-fi")) ||
           name == QLatin1String("en0") || name == QLatin1String("eth0");
}

bool includesIPv4(const NetworkInterfaceInfo& networkInterface) {
    return std::any_of(
        networkInterface.addresses.begin(), networkInterface.addresses.end(),
        [](const QHostAddress& address) { return address.protocol() == QHostAddress::IPv4Protocol; });
}

QList<NetworkInterfaceInfo> listNetworkInterfaces() {
    QList<NetworkInterfaceInfo> interfaces;
    for (const QNetworkInterface& system : QNetworkInterface::allInterfaces()) {
        NetworkInterfaceInfo info{system.name(), {}};
        for (const QNetworkAddressEntry& entry : system.addressEntries()) {
            const QHostAddress address = entry.ip();
            // Addresses left out here are of no use to other machines on the network or need a
            // scope to be reached.
            if (address.isNull() || address.isLoopback() || address.isLinkLocal())
                continue;
            info.addresses.append(address);
        }
        if (!info.addresses.isEmpty())
            interfaces.append(std::move(info));
    }
    return interfaces;
}

QString pickLocalIpAddress(QList<NetworkInterfaceInfo> interfaces) {
    // Wi-Fi outranks IPv4: a wlan0 with only IPv6 goes before an eth1 with IPv4. Stability keeps
    // the given order among equals, and sorting the by-value parameter leaves the caller's list
    // alone.
    std::stable_sort(interfaces.begin(), interfaces.end(), [](const auto& a, const auto& b) {
        if (isWifi(a) != isWifi(b))
            return isWifi(a);
        return includesIPv4(a) && !includesIPv4(b);
    });
    for (const NetworkInterfaceInfo& networkInterface : interfaces) {
        const auto& addresses = networkInterface.addresses;
        // Ranking does not look for emptiness, so a Wi-Fi interface without addresses can come
        // first and must be passed over.
        if (addresses.isEmpty())
            continue;
        const auto ipv4 = std::find_if(addresses.begin(), addresses.end(), [](const QHostAddress& address) {
            return address.protocol() == QHostAddress::IPv4Protocol;
        });
        return (ipv4 != addresses.end() ? *ipv4 : addresses.first()).toString();
    }
    return {};
}

} // namespace velyn
