#pragma once

#include <QTimer>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace velyn {

// Account services that exist for the sign-out to stop and the controller to call, but have no behaviour
// of their own: nothing starts them.

// Would check the session every 360 s while in the foreground; nothing registers or starts it.
class SessionCheckService {
public:
    static SessionCheckService& instance();
    void stop();

    std::function<void()> onBanned;
    std::function<void()> onNormal;

private:
    QTimer m_timer;
    std::optional<QString> m_slot;
};

class WarmupService {
public:
    static WarmupService& instance();
    void stop();
    bool isRunning() const { return m_running; }

private:
    bool m_running = false;
    QTimer m_timer;
};

class ProfileRealtimeService {
public:
    static ProfileRealtimeService& instance();
    // Also writes "[ProfileRealtime] Stopped" to the console.
    void stop();

private:
    std::optional<QString> m_slot;
};

// The controller reports the proxy's start and stop, traffic and the end of start-up here; nothing is sent.
class TrafficReportService {
public:
    static TrafficReportService& instance();
    void onProxyStarted() {}
    void onProxyStopped() {}
    void onTraffic(qint64 /*up*/, qint64 /*down*/) {}
    QCoro::Task<void> flush() { co_return; }
    QCoro::Task<void> close() { co_return; }
};

} // namespace velyn
