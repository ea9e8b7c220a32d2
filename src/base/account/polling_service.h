#pragma once

#include "account/http_client.h"
#include "common/json.h"
#include "common/lifetime.h"

#include <QObject>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velyn {

class ApiClient;

// The application's life-cycle states as the poll sees them.
enum class AppLifecycleState { detached, resumed, inactive, hidden, paused };

// While a user is signed in and the application is in the foreground, asks the backend for the account's
// state every interval (300 s unless the server says otherwise, within 60 to 1800 s) and turns the answer
// into the controller's callbacks.
class PollingService {
public:
    static constexpr int kDefaultIntervalSeconds = 300;
    static constexpr int kMinIntervalSeconds = 60;
    static constexpr int kMaxIntervalSeconds = 1800;

    // `secondLength` is how long one of the server's seconds lasts (tests shorten it).
    explicit PollingService(ApiClient& api, std::chrono::milliseconds secondLength = std::chrono::seconds(1));
    ~PollingService();
    PollingService(const PollingService&) = delete;
    PollingService& operator=(const PollingService&) = delete;

    static PollingService& instance();

    // Polls once, then every interval, until stop. Does nothing when already started.
    QCoro::Task<void> start();
    void stop();
    void didChangeAppLifecycleState(AppLifecycleState state);

    int intervalSeconds() const { return m_intervalSeconds; }
    bool isStarted() const { return m_started; }
    bool isTimerRunning() const { return m_timer.isActive(); }

    std::function<void()> onBanned;
    std::function<void()> onExpired;
    std::function<void()> onForceLogout;
    std::function<void()> onNormal;
    std::function<void()> onSubscriptionChanged;

private:
    QCoro::Task<void> poll();
    void restartTimer();
    void applyServerHints(const Json& data);
    void fireCallbacks(const Json& data);
    void observeLifecycle(bool on);

    ApiClient& m_api;
    std::chrono::milliseconds m_secondLength;
    QTimer m_timer;
    int m_intervalSeconds = kDefaultIntervalSeconds;
    bool m_foreground = true;
    bool m_started = false;
    std::optional<QString> m_lastForceLogout;
    std::optional<QString> m_lastContentHash;
    QMetaObject::Connection m_lifecycle;
    // Polls still waiting for an answer when the service goes are cancelled and must not touch it.
    OwnerLifetime m_lifetime;
    CancelToken m_inFlight;
};

} // namespace velyn
