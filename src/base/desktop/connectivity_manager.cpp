/*
 * Ties a callback to a source's changed() signal through one stored connection, which the
 * destructor cuts.
 */
#include "desktop/connectivity_manager.h"

#include "common/print.h"

namespace velyn {

ConnectivityManager::ConnectivityManager(ConnectivitySource& source, Callback onChanged) {
    m_subscription = QObject::connect(
        &source, &ConnectivitySource::changed,
        [callback = std::move(onChanged)](const QList<ConnectivityKind>& kinds) {
            // Qt does not support exceptions leaving a slot, so they end here as reports.
            try {
                if (callback)
                    callback(kinds);
            } catch (...) {
                reportUnhandledError(QStringLiteral("connectivity change"), std::current_exception());
            }
        });
}

ConnectivityManager::~ConnectivityManager() {
    QObject::disconnect(m_subscription);
}

} // namespace velyn
