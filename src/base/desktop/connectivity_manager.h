#pragma once

#include "desktop/connectivity.h"

#include <QMetaObject>

#include <functional>

namespace velyn {

// Passes the system's connectivity changes to the root view's callback while it lives.
class ConnectivityManager {
public:
    using Callback = std::function<void(const QList<ConnectivityKind>&)>;

    ConnectivityManager(ConnectivitySource& source, Callback onChanged);
    ~ConnectivityManager();
    ConnectivityManager(const ConnectivityManager&) = delete;
    ConnectivityManager& operator=(const ConnectivityManager&) = delete;

private:
    QMetaObject::Connection m_subscription;
};

} // namespace velyn
