#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

namespace velyn {

// One network interface of the machine with the addresses that matter to the program.
struct NetworkInterfaceInfo {
    QString name;
    QList<QHostAddress> addresses;
    friend bool operator==(const NetworkInterfaceInfo&, const NetworkInterfaceInfo&) = default;
};

// Whether the interface is likely the Wi-Fi one: its lower-cased name contains "wlan" or "wi-fi", or is
// exactly "en0" or "eth0".
bool isWifi(const NetworkInterfaceInfo& networkInterface);

// Whether one of the interface's addresses is IPv4.
bool includesIPv4(const NetworkInterfaceInfo& networkInterface);

// The machine's interfaces in the system's order, without loopback and link-local addresses; interfaces
// left without an address are dropped.
QList<NetworkInterfaceInfo> listNetworkInterfaces();

// The address that best stands for this machine on the local network: Wi-Fi interfaces first, then those
// with an IPv4 address, otherwise in the given order; of the first interface with an address, its first
// IPv4 address, else its first address. The empty text when no interface has an address.
QString pickLocalIpAddress(QList<NetworkInterfaceInfo> interfaces);

} // namespace velyn
