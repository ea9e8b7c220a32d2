#pragma once

#include "common/use_budget.h"
#include "models/core_protocol.h"
#include "models/tracker_info.h"
#include "models/values.h"

#include <QCoroTask>

#include <QList>

#include <chrono>
#include <optional>

namespace velyn {

class AppController;
class Clock;
class CoreController;

// The failure of a geo-data sync that the core never answered.
QString geoDataNoReplyText();

// Connecting, initialising and restarting the core, and the administrator rights TUN needs.
class CoreControllerExt {
public:
    struct Timings {
        // The connecting state lasts at least this long, so that it can be seen.
        std::chrono::milliseconds minConnecting = std::chrono::milliseconds(300);
    };
    // A core lost while the proxy runs is started again at most this often within this span.
    static constexpr int kMaxRestarts = 3;
    static constexpr std::chrono::milliseconds kRestartWindow{60000};

    explicit CoreControllerExt(AppController& app)
        : m_app(app) {}

    // The core the controller drives: the process-wide one unless another was given (tests).
    CoreController& coreController() const;
    void setCoreController(CoreController* core) { m_core = core; }
    void setTimings(Timings timings) { m_timings = timings; }

    // Starts the core and waits for its connection. Never fails: a core that does not come up is told (the
    // catalogue's text to the user, the reason to the log and the core error) and counts as failed.
    QCoro::Task<void> _connectCore();
    // Initialises the connected core unless it says it is; fails when it is not initialised afterwards.
    QCoro::Task<void> _initCore();
    // `_initCore` that never fails: a core that cannot be set up (its geo-data files missing, or answering
    // with something it should not) is told as `_connectCore` tells its failure and counts as failed, and
    // the caller goes on. True when the core is initialised.
    QCoro::Task<bool> initCoreReportingFailure();
    // Shuts the core down, connects and initialises it again, then starts or applies the profile; a core
    // that cannot be brought up leaves the proxy stopped (`start` then counts as a failed start).
    QCoro::Task<void> restartCore(bool start = false);
    // Brings up a fresh core when none is connected or the current one failed to start or initialise. True
    // when it did so (the restart has then started the proxy, or failed to).
    QCoro::Task<bool> tryStartCore();
    // Why the current core cannot be used: it could not be started or initialised. None once a core is
    // initialised, and before the first attempt.
    const std::optional<QString>& coreFailure() const { return m_coreFailure; }
    // The core's connection ended without the program asking. While the proxy runs, the core is started
    // again and set up at once with the system proxy left on (at most `kMaxRestarts` within
    // `kRestartWindow`); a core that cannot come back stops the proxy, puts the system proxy and DNS back and
    // leaves the failure for the dashboard to show.
    QCoro::Task<void> recoverLostCore();
    bool isRecovering() const { return m_recovering; }
    // A start the user asked for begins with the full allowance of restarts.
    void resetRestarts() { m_restarts.reset(); }
    // The clock the restarts are counted on (tests); the program's wall clock when none.
    void setRestartClock(const Clock* clock) { m_restarts.setClock(clock); }
    QCoro::Task<Result<bool>> _requestAdmin(bool enable);
    // Has the core download one geo-data file again. Fails with the core's error text, and with
    // `geoDataNoReplyText` when the core did not answer (none connected, or no reply in time): a sync that
    // nobody carried out is not reported as done.
    QCoro::Task<void> updateGeoData(UpdateGeoDataParams params);

    // The core's open connections (the connections page polls them); throws when the core does not answer.
    QCoro::Task<QList<TrackerInfo>> getConnections();
    // Closing connections: sent to the core without waiting for its answer.
    void closeConnection(QString id);
    void closeConnections();

    // The memory the core takes, in bytes (an empty reply counts as 0); none while the core is not
    // connected, so that a caller polling it never waits for a connection. A reply that is no whole number
    // fails.
    QCoro::Task<std::optional<qint64>> getMemory();
    // Asks the core to collect its garbage now.
    QCoro::Task<void> requestGc();

private:
    QCoro::Task<void> giveUpCore();
    // The current core cannot be used: `reason` goes to the log and the core error, and the user reads the
    // catalogue's text.
    void tellCoreFailure(const QString& reason);
    // After a wrong answer to the initialisation: whether the core says it is initialised all the same.
    QCoro::Task<bool> initialisedAfterAll();

    AppController& m_app;
    CoreController* m_core = nullptr;
    Timings m_timings;
    UseBudget m_restarts{kMaxRestarts, kRestartWindow};
    bool m_recovering = false;
    std::optional<QString> m_coreFailure;
};

} // namespace velyn
