#pragma once

#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QString>

namespace velyn {

// The two tests on network interfaces that choose the local address.
struct NetworkInterfaceExt {
    // The lower-cased name contains "wlan" or "wi-fi", or is exactly "en0" or "eth0".
    static bool isWifi(const QString& interfaceName);
    static bool isWifi(const QNetworkInterface& networkInterface);
    // At least one of the addresses is IPv4.
    static bool includesIPv4(const QList<QHostAddress>& addresses);
    static bool includesIPv4(const QNetworkInterface& networkInterface);
};

} // namespace velyn
