/*
 * Turns Qt's process-wide network information into a list holding one ConnectivityKind. The
 * constructor loads a backend when none is there and hooks two signals, both of which emit
 * changed() with a fresh current(). Construction itself emits nothing, so the starting state has
 * to be asked from current().
 */
#include "desktop/connectivity.h"

#include "common/print.h"

#include <QNetworkInformation>

namespace velyn {

QtConnectivitySource::QtConnectivitySource(QObject* parent)
    : ConnectivitySource(parent) {
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend()) {
        commonPrint().log(QStringLiteral("connectivity: no network information on this system"),
                          LogLevel::warning);
        return;
    }
    QNetworkInformation* info = QNetworkInformation::instance();
    const auto report = [this] { emit changed(current()); };
    // Going from Wi-Fi to Ethernet can leave the reachability as it was, so both signals are
    // needed; listeners may get the same list twice.
    connect(info, &QNetworkInformation::reachabilityChanged, this, report);
    connect(info, &QNetworkInformation::transportMediumChanged, this, report);
}

QList<ConnectivityKind> QtConnectivitySource::current() const {
    const QNetworkInformation* info = QNetworkInformation::instance();
    // Unknown, Local and Site reachability do not count as offline here; they go on to the medium.
    if (!info || info->reachability() == QNetworkInformation::Reachability::Disconnected) {
        return {ConnectivityKind::none};
    }
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::WiFi:
        return {ConnectivityKind::wifi};
    case QNetworkInformation::TransportMedium::Ethernet:
        return {ConnectivityKind::ethernet};
    case QNetworkInformation::TransportMedium::Cellular:
        return {ConnectivityKind::mobile};
    case QNetworkInformation::TransportMedium::Bluetooth:
        return {ConnectivityKind::bluetooth};
    case QNetworkInformation::TransportMedium::Unknown:
        break;
    }
    return {ConnectivityKind::other};
}

} // namespace velyn

#include "moc_connectivity.cpp"
