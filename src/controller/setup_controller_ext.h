#pragma once

#include "common/json.h"
#include "common/latest_wins_queue.h"
#include "common/throttle.h"
#include "config_build/profile_extension.h"
#include "enum/enums.h"
#include "models/clash_config.h"
#include "models/core_protocol.h"
#include "models/view_state.h"
#include "state/global_state.h"

#include <QCoroTask>
#include <QList>

#include <chrono>
#include <functional>
#include <optional>

namespace velyn {

class AppController;

// Starting and stopping the proxy, applying the current profile to the core, mode changes and the IP check.
class SetupControllerExt {
public:
    // Quiet times of the debounced entries.
    struct Timings {
        std::chrono::milliseconds applyProfileDebounce{600};
        std::chrono::milliseconds updateConfigDebounce{600};
        // How long a stop waits for the core to answer before the core is ended.
        std::chrono::milliseconds stopAnswerLimit{2000};
    };

    explicit SetupControllerExt(AppController& app)
        : m_app(app) {}

    void setTimings(Timings timings) { m_timings = timings; }
    // Where `tryCheckIp` learns whether the network detection has an address or is checking; without a
    // source it counts as neither.
    void setNetworkDetectionSource(std::function<NetworkDetectionState()> source) {
        m_networkDetection = std::move(source);
    }

    // How a profile whose file went missing is downloaded and checked; the core and the subscription
    // download unless set.
    void setProfileFileServices(ProfileFileServices services) { m_profileFiles = std::move(services); }

    // The capacity of the log and request lists after a full setup.
    static constexpr qsizetype kListCapacityAfterSetup = 500;

    // Runs once the setup command has been sent, before the core's reply.
    using PreloadInvoke = std::function<void()>;

    // Starts (isStart) or stops the proxy; never fails. A start counts once the core has accepted the
    // configuration; when it refuses it, the proxy stays stopped and `startFailedProvider` is set. A stop
    // takes effect at once and tells the core afterwards, ending a core that does not answer in time.
    QCoro::Task<void> updateStatus(bool isStart, bool isInit = false);

    // Applies the current profile to the core (configuration, groups, providers) when a setup is needed or
    // `force` is on; failures are shown and not passed on. Applies never overlap: a request made while one
    // runs waits for it, and requests that wait together are served by one apply of the newest state (with
    // `force` when any of them asked for it, each one's `preloadInvoke` run at its send, and the loading
    // flag raised when any of them was not silent).
    QCoro::Task<void> applyProfile(bool force = false, bool silence = false,
                                   PreloadInvoke preloadInvoke = {});
    // `applyProfile(force, silence: true)` after a quiet time; the last call's arguments win.
    void applyProfileDebounce(bool force = false);
    // Whether the current profile's setup state differs from the last one pushed to the core.
    QCoro::Task<bool> needSetup();
    // Writes "config.yaml" from the current profile and settings and sends the setup command.
    QCoro::Task<void> _setupConfig(PreloadInvoke preloadInvoke = {});
    // The final configuration of the core for the setup state; empty without a profile.
    QCoro::Task<Json> getProfile(ClashConfig config, SetupState setupState);
    // After start-up only: clears the delays, applies the profile by force (not waited for) and renews the
    // log and request lists.
    void fullSetup();
    // Pushes the live core settings to the core after a quiet time; a failure is shown as a message.
    void updateConfigDebounce();
    // Runs the debounced apply or update of `tag` now instead of at the end of its quiet time; false when
    // none is pending. A test reads from it that nothing waits without letting the quiet time pass.
    bool flushDebounced(FunctionTag tag) { return m_debouncer.flush(tag); }
    void changeMode(Mode mode);

    using AfterApply = std::function<QCoro::Task<void>()>;
    // Runs `work` once the apply in progress has ended, at once when none is. Work that applies the profile
    // itself (a core restart after a grant of rights) must go this way when it is asked for from inside an
    // apply: applies never overlap, so the new apply would wait for the one that waits for it.
    void runAfterApply(AfterApply work);
    // Asks for a check of the public address.
    void addCheckIp();
    // Asks for it only while the network detection has no address and is not checking.
    void tryCheckIp();

private:
    struct PendingApply {
        bool force = false;
        bool silence = true;
        QList<PreloadInvoke> preloads;
    };

    QCoro::Task<void> startRunning();
    QCoro::Task<void> failStart();
    QCoro::Task<void> stopRunning();
    // `applyProfile` that yields whether the core took the configuration of the apply that served it (or
    // already had it); a restart for rights that were just granted takes it over and counts as taken.
    QCoro::Task<bool> queueApply(bool force, bool silence, PreloadInvoke preloadInvoke);
    QCoro::Task<bool> runPendingApply();
    void endApply();
    QCoro::Task<bool> applyNow(bool force, bool silence, PreloadInvoke preloadInvoke);
    QCoro::Task<void> applySteps(PreloadInvoke preloadInvoke);
    QCoro::Task<void> updateConfig();
    QList<UpdateTask> updateTasks();
    SetupParams setupParams() const;

    AppController& m_app;
    Timings m_timings;
    LatestWinsQueue m_applies;
    std::optional<PendingApply> m_pending;
    bool m_applying = false;
    // The apply under way has had its configuration taken by the core.
    bool m_configTaken = false;
    QList<AfterApply> m_afterApply;
    std::function<NetworkDetectionState()> m_networkDetection;
    std::optional<ProfileFileServices> m_profileFiles;
    // Its pending applies and updates end with this family.
    Debouncer m_debouncer;
};

} // namespace velyn
