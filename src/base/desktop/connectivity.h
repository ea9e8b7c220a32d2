#pragma once

#include "enum/enum_support.h"

#include <QList>
#include <QObject>

namespace velyn {

VELYN_ENUM(ConnectivityKind, wifi, ethernet, mobile, vpn, bluetooth, other, none)

// The system's connectivity changes, each as the list of kinds of connection now up ([none] offline).
class ConnectivitySource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changed(const QList<velyn::ConnectivityKind>& kinds);
};

// Qt's network information: reachability and the transport medium of the default connection. Without a
// backend on this system it reports nothing.
class QtConnectivitySource final : public ConnectivitySource {
    Q_OBJECT
public:
    explicit QtConnectivitySource(QObject* parent = nullptr);

    QList<ConnectivityKind> current() const;
};

} // namespace velyn
