/*
 * Tells by its name whether an interface counts as wireless, and whether an interface or address
 * list holds IPv4; the `QNetworkInterface` overloads extract the name or the addresses and pass
 * them on.
 */
#include "common/network_interface_ext.h"

namespace velyn {

bool NetworkInterfaceExt::isWifi(const QString& interfaceName) {
    const QString name = interfaceName.toLower();
    // "WLAN 2" matches by its part, while "veth0" fails because "eth0" must be the whole name.
    return name.contains(QLatin1String("wlan")) || name.contains(QLatin1String("wi-fi")) ||
           name == QLatin1String("en0") || name == QLatin1String("eth0");
}

bool NetworkInterfaceExt::isWifi(const QNetworkInterface& networkInterface) {
    return isWifi(networkInterface.name());
}

bool NetworkInterfaceExt::includesIPv4(const QList<QHostAddress>& addresses) {
    return std::any_of(addresses.begin(), addresses.end(),
                       [](const QHostAddress& a) { return a.protocol() == QAbstractSocket::IPv4Protocol; });
}

bool NetworkInterfaceExt::includesIPv4(const QNetworkInterface& networkInterface) {
    QList<QHostAddress> addresses;
    for (const QNetworkAddressEntry& entry : networkInterface.addressEntries()) addresses << entry.ip();
    return includesIPv4(addresses);
}

} // namespace velyn
