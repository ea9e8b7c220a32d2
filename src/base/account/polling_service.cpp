/*
 * Asks the server for the account's status at an interval the server may change, and turns the
 * replies into callbacks. start polls once before it arms the repeating timer; each reply goes
 * through applyServerHints and then fireCallbacks. Polling needs both m_started and m_foreground,
 * which start, stop and the application's lifecycle switch.
 */
#include "account/polling_service.h"

#include "account/api_client.h"
#include "common/detached.h"
#include "common/error_text.h"
#include "common/print.h"

#include <QGuiApplication>

namespace velyn {

namespace {

AppLifecycleState lifecycleOf(Qt::ApplicationState state) {
    switch (state) {
    case Qt::ApplicationActive:
        return AppLifecycleState::resumed;
    case Qt::ApplicationInactive:
        return AppLifecycleState::inactive;
    case Qt::ApplicationHidden:
        return AppLifecycleState::hidden;
    case Qt::ApplicationSuspended:
        return AppLifecycleState::paused;
    }
    return AppLifecycleState::inactive;
}

// A marker of the reply: a text, null or absent; any other type fails the poll.
std::optional<QString> markerOf(const Json& data, const char* key) {
    const auto it = data.find(key);
    if (it == data.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw JsonReadError(JsonReadError::Kind::WrongType, key,
                            std::string("expected a text or null, got ") + it->type_name());
    return fromStd(it->get_ref<const std::string&>());
}

// Absent, null and non-boolean values, even 1 or "true", count as false, where markerOf would
// throw on a wrong type.
bool isTrue(const Json& data, const char* key) {
    const auto it = data.find(key);
    return it != data.end() && it->is_boolean() && it->get<bool>();
}

void call(const std::function<void()>& callback) {
    if (callback)
        callback();
}

} // namespace

PollingService::PollingService(ApiClient& api, std::chrono::milliseconds secondLength)
    : m_api(api)
    , m_secondLength(secondLength) {
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer,
                     [this] { runDetached(poll(), QStringLiteral("poll-status")); });
}

PollingService::~PollingService() {
    // Ended before the cancel, so a poll that wakes up because of it finds the object gone and
    // returns without touching a member.
    m_lifetime.end();
    m_inFlight.cancel();
    observeLifecycle(false);
}

PollingService& PollingService::instance() {
    static PollingService service(ApiClient::instance());
    return service;
}

void PollingService::observeLifecycle(bool on) {
    // Dropping the old connection first keeps repeated calls from handling one state change twice.
    QObject::disconnect(m_lifecycle);
    m_lifecycle = {};
    if (!on || !qGuiApp)
        return;
    m_lifecycle = QObject::connect(
        qGuiApp, &QGuiApplication::applicationStateChanged, &m_timer,
        [this](Qt::ApplicationState state) { didChangeAppLifecycleState(lifecycleOf(state)); });
}

QCoro::Task<void> PollingService::start() {
    if (m_started)
        co_return;
    // Set before the first poll, which would otherwise return at once, and so that a second start
    // during the wait does nothing.
    m_started = true;
    observeLifecycle(true);
    const LifetimeWatch alive = m_lifetime.watch();
    co_await poll();
    if (alive.alive())
        restartTimer();
}

void PollingService::stop() {
    m_started = false;
    m_timer.stop();
    // Forgetting the markers makes the first reply after the next start a new baseline instead of
    // a change.
    m_lastForceLogout.reset();
    m_lastContentHash.reset();
    observeLifecycle(false);
}

void PollingService::restartTimer() {
    m_timer.stop();
    // Only a running poll in the foreground ticks; a late answer after stop or while hidden arms nothing.
    if (!m_started || !m_foreground)
        return;
    // With a second length of 1000 ms and an interval of 60, the timer ticks every 60000 ms.
    m_timer.start(m_secondLength * m_intervalSeconds);
}

void PollingService::didChangeAppLifecycleState(AppLifecycleState state) {
    switch (state) {
    case AppLifecycleState::hidden:
    case AppLifecycleState::paused:
        m_foreground = false;
        m_timer.stop();
        break;
    case AppLifecycleState::resumed:
        // Must precede the poll, which returns while m_foreground is false. After stop, neither
        // the poll nor the timer restart does anything.
        m_foreground = true;
        runDetached(poll(), QStringLiteral("poll-status"));
        restartTimer();
        break;
    case AppLifecycleState::detached:
    case AppLifecycleState::inactive:
        break;
    }
}

QCoro::Task<void> PollingService::poll() {
    if (!m_foreground || !m_started)
        co_return;
    const LifetimeWatch alive = m_lifetime.watch();
    try {
        const auto client = m_api.client();
        HttpRequest request = client->newRequest("GET", QStringLiteral("/poll-status"));
        request.cancelToken = m_inFlight;
        const HttpResponse response = co_await client->fetch(request);
        // The object may have been destroyed during the wait, so this check comes before any use
        // of a member.
        if (!alive.alive())
            co_return;
        if (response.status == 200 && response.data.is_object()) {
            // Hints go first, so a marker of the wrong type, which throws in fireCallbacks, does
            // not cost the new interval. Other statuses and non-object bodies are ignored until
            // the next tick.
            applyServerHints(response.data);
            fireCallbacks(response.data);
        }
    } catch (const std::exception& error) {
        if (!alive.alive())
            co_return;
        commonPrint().log(QStringLiteral("poll-status failed: ") + errorText(error), LogLevel::warning);
    }
}

void PollingService::applyServerHints(const Json& data) {
    const auto it = data.find("next_poll_seconds");
    if (it == data.end() || !it->is_number_integer())
        return;
    // Unsigned values are capped before the cast: 2^63 would turn negative as qint64 and end up at
    // the minimum interval instead of the maximum.
    const qint64 wanted =
        it->is_number_unsigned()
            ? static_cast<qint64>(std::min<quint64>(it->get<quint64>(), kMaxIntervalSeconds))
            : it->get<qint64>();
    const int seconds =
        static_cast<int>(std::clamp<qint64>(wanted, kMinIntervalSeconds, kMaxIntervalSeconds));
    // An unchanged interval leaves the timer alone, as restarting it would push back the next
    // tick.
    if (seconds == m_intervalSeconds)
        return;
    m_intervalSeconds = seconds;
    restartTimer();
}

void PollingService::fireCallbacks(const Json& data) {
    // A ban outranks expiry, and either one ends the handling here, with the stored markers left
    // as they were.
    if (isTrue(data, "is_banned"))
        return call(onBanned);
    if (isTrue(data, "is_expired"))
        return call(onExpired);

    const auto forceLogout = markerOf(data, "force_logout_at");
    // Only a change between two present values counts. "A" then "B" fires; a first "A" does not,
    // nor does "A", null, "B", since null clears the stored value.
    if (forceLogout && m_lastForceLogout && *forceLogout != *m_lastForceLogout)
        call(onForceLogout);
    m_lastForceLogout = forceLogout;

    const auto contentHash = markerOf(data, "sub_content_hash");
    if (contentHash && m_lastContentHash && *contentHash != *m_lastContentHash)
        call(onSubscriptionChanged);
    m_lastContentHash = contentHash;

    // Also runs after a forced logout or a subscription change was reported, so onNormal means
    // neither banned nor expired, not that nothing changed.
    call(onNormal);
}

} // namespace velyn
