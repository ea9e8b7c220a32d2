#include "setup_controller_ext.h"

#include "app_controller.h"
#include "common/detached.h"
#include "common/error_text.h"
#include "common/print.h"
#include "common/throttle.h"
#include "common/utils.h"
#include "common/worker_job.h"
#include "common_controller_ext.h"
#include "config_build/heap.h"
#include "config_build/profile_extension.h"
#include "config_build/profile_patch.h"
#include "config_build/yaml.h"
#include "core/core_controller.h"
#include "core_controller_ext.h"
#include "profiles_controller_ext.h"
#include "proxies_controller_ext.h"
#include "state/account_providers.h"
#include "state/app_state_providers.h"
#include "state/async_value.h"
#include "state/derived_providers.h"
#include "state/settings_providers.h"
#include "storage/app_path.h"
#include "storage/file_ext.h"

#include <QFile>

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace velyn {

namespace {

QCoro::Task<void> runTimeTask(CommonControllerExt* common) {
    common->updateRunTime();
    co_return;
}

// The text of the script's file; empty when the file is missing or unreadable.
QCoro::Task<QString> scriptText(qint64 scriptId) {
    const QString path = co_await appPath().getScriptPath(QString::number(scriptId));
    auto read = [path] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readAll());
    };
    QCoro::Task<QString> reading = runWorkerJob(std::move(read));
    co_return co_await std::move(reading);
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t found = text.find(from); found != std::string::npos; found = text.find(from, start)) {
        result.append(text, start, found - start).append(to);
        start = found + from.size();
    }
    if (start == 0)
        return;
    result.append(text, start, std::string::npos);
    text = std::move(result);
}

// Puts the patched profile where the core reads it: encoded, a log level of "error" written as "info", and
// saved, in one job on a worker and in UTF-8 throughout, since the document is megabytes. The file is made
// again before every setup, so it is not forced to the disk.
QCoro::Task<void> writeConfigFile(QString path, Json config) {
    auto write = [path = std::move(path), config = std::move(config)]() mutable {
        {
            std::string text = yaml().encodeUtf8(std::exchange(config, Json()));
            replaceAll(text, R"(log-level: "error")", R"(log-level: "info")");
            FileExt::writeRegeneratedBytesNow(
                path, QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
        }
        // The finished document and its text are the largest things an apply holds, and they were made on
        // workers whose heaps keep what was freed: it goes back to the system here, before the core reads
        // the file and the groups are read back, so that the two do not add up.
        releaseFreedHeap();
    };
    QCoro::Task<void> writing = runWorkerJob(std::move(write));
    co_await std::move(writing);
}

QCoro::Task<SetupState> loadedSetupState(ProviderContainer& ref, std::optional<qint64> profileId) {
    const auto member = setupStateProvider(profileId);
    QCoro::Task<SetupState> loading = loadedValue(ref, member);
    SetupState state = co_await std::move(loading);
    co_return state;
}

} // namespace

// ---- Start and stop --------------------------------------------------------------------------------------

QList<UpdateTask> SetupControllerExt::updateTasks() {
    // The loop belongs to the global state, which outlives a controller: each task checks it first.
    CommonControllerExt* common = &m_app.common();
    const LifetimeWatch alive = m_app.lifetime().watch();
    return {
        [common, alive] {
            alive.check();
            return runTimeTask(common);
        },
        [common, alive] {
            alive.check();
            return common->updateTraffic();
        },
    };
}

QCoro::Task<void> SetupControllerExt::updateStatus(bool isStart, bool isInit) {
    const LifetimeWatch alive = m_app.lifetime().watch();
    ProviderContainer& ref = m_app.ref();
    if (!isStart) {
        ref.notifier(startFailedProvider).setState(false);
        co_await stopRunning();
        co_return;
    }
    if (accountStatusNotifier().state() != AccountStatus::normal)
        co_return;
    if (isInit) {
        globalState().needInitStatus = false;
        co_await startRunning();
        co_return;
    }
    // A start the user asked for: earlier restarts of a failing core no longer count against this one.
    m_app.core().resetRestarts();
    const bool restarted = co_await m_app.core().tryStartCore();
    alive.check();
    if (restarted)
        co_return;
    if (!ref.read(initProvider))
        co_return;
    co_await startRunning();
}

QCoro::Task<void> SetupControllerExt::startRunning() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    ProviderContainer& ref = m_app.ref();
    ref.notifier(startFailedProvider).setState(false);
    // The proxy counts as started (and the system proxy goes on) only once the core has taken the
    // configuration and listens: until then the system proxy would point at nothing. A refusal is told in a
    // notice; the connect button shows the failure with its own dialog.
    QCoro::Task<bool> applying = queueApply(true, true, {});
    const bool accepted = co_await std::move(applying);
    alive.check();
    if (!accepted) {
        co_await failStart();
        co_return;
    }
    QCoro::Task<void> starting = globalState().handleStart(m_app.core().coreController(), updateTasks());
    co_await std::move(starting);
}

QCoro::Task<void> SetupControllerExt::failStart() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    // A proxy that ran (a core brought back that refused the configuration) is stopped, which puts the
    // system proxy back.
    if (globalState().startTime()) {
        co_await stopRunning();
        alive.check();
    }
    m_app.ref().notifier(startFailedProvider).setState(true);
}

QCoro::Task<void> SetupControllerExt::stopRunning() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    ProviderContainer& ref = m_app.ref();
    CoreController& core = m_app.core().coreController();
    // The state goes first: with the run time gone the managers put the system proxy and DNS back at once,
    // whatever the core does. The core is told afterwards.
    QCoro::Task<bool> telling = globalState().handleStop(core, m_timings.stopAnswerLimit);
    ref.notifier(trafficsProvider).clear();
    ref.notifier(totalTrafficProvider).setState(Traffic{});
    ref.notifier(runTimeProvider).setState(std::nullopt);
    addCheckIp();
    const bool answered = co_await std::move(telling);
    alive.check();
    if (answered) {
        core.resetTraffic();
        co_return;
    }
    // A core that no longer answers is ended; the next start brings up a new one.
    if (core.isCompleted()) {
        commonPrint().log(QStringLiteral("the core did not answer the stop: it is ended"), LogLevel::warning);
        ref.notifier(coreStatusProvider).setState(CoreStatus::disconnected);
        co_await core.shutdown(false);
    }
}

// ---- Applying the profile --------------------------------------------------------------------------------

QCoro::Task<void> SetupControllerExt::applyProfile(bool force, bool silence, PreloadInvoke preloadInvoke) {
    QCoro::Task<bool> queued = queueApply(force, silence, std::move(preloadInvoke));
    co_await std::move(queued);
}

QCoro::Task<bool> SetupControllerExt::queueApply(bool force, bool silence, PreloadInvoke preloadInvoke) {
    if (!m_pending) {
        m_pending = PendingApply{force, silence, {}};
    } else {
        m_pending->force = m_pending->force || force;
        m_pending->silence = m_pending->silence && silence;
    }
    if (preloadInvoke)
        m_pending->preloads.append(std::move(preloadInvoke));
    LatestWinsQueue::Job job = [this] { return runPendingApply(); };
    QCoro::Task<bool> queued = m_applies.run(std::move(job));
    const bool applied = co_await std::move(queued);
    co_return applied;
}

QCoro::Task<bool> SetupControllerExt::runPendingApply() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    if (!m_pending)
        co_return true;
    PendingApply pending = std::move(*m_pending);
    m_pending.reset();
    PreloadInvoke preload;
    if (!pending.preloads.isEmpty()) {
        preload = [preloads = pending.preloads] {
            for (const PreloadInvoke& each : preloads)
                each();
        };
    }
    QCoro::Task<bool> applying = applyNow(pending.force, pending.silence, std::move(preload));
    m_applying = true;
    std::exception_ptr failure;
    bool applied = false;
    try {
        applied = co_await std::move(applying);
    } catch (...) {
        failure = std::current_exception();
    }
    alive.check();
    endApply();
    if (failure)
        std::rethrow_exception(failure);
    co_return applied;
}

// Outside the coroutine on purpose: GCC 12 corrupts a range-for over a list taken inside a coroutine frame.
void SetupControllerExt::endApply() {
    m_applying = false;
    // What the apply asked to run after itself starts now that it has ended.
    const QList<AfterApply> afterwards = std::exchange(m_afterApply, {});
    for (const AfterApply& work : afterwards)
        runDetached(work(), QStringLiteral("after apply"));
}

void SetupControllerExt::runAfterApply(AfterApply work) {
    if (m_applying) {
        m_afterApply.append(std::move(work));
        return;
    }
    runDetached(work(), QStringLiteral("after apply"));
}

QCoro::Task<bool> SetupControllerExt::applyNow(bool force, bool silence, PreloadInvoke preloadInvoke) {
    const LifetimeWatch alive = m_app.lifetime().watch();
    if (!force) {
        bool needed = false;
        try {
            needed = co_await needSetup();
            alive.check();
        } catch (...) {
            rethrowIfOwnerGone();
            reportUnhandledError(QStringLiteral("needSetup"), std::current_exception());
        }
        if (!needed)
            co_return true;
    }
    std::optional<LoadingTag> tag;
    if (!silence)
        tag = LoadingTag::proxies;
    std::function<QCoro::Task<void>()> steps = [this, preloadInvoke] { return applySteps(preloadInvoke); };
    m_configTaken = false;
    QCoro::Task<bool> running = m_app.common().loadingRun(std::move(steps), tag, true);
    co_await std::move(running);
    alive.check();
    // The groups and providers that follow may still fail: the core runs the configuration all the same.
    co_return m_configTaken;
}

QCoro::Task<void> SetupControllerExt::applySteps(PreloadInvoke preloadInvoke) {
    const LifetimeWatch alive = m_app.lifetime().watch();
    // A core that could not be started or initialised would fail the profile with words of its own (a
    // parse failure, say): the user is told what did fail instead.
    if (const std::optional<QString>& failure = m_app.core().coreFailure())
        throw CoreUnavailableError(*failure);
    QCoro::Task<void> setup = _setupConfig(std::move(preloadInvoke));
    co_await std::move(setup);
    alive.check();
    m_configTaken = true;
    co_await m_app.proxies().updateGroups();
    alive.check();
    co_await m_app.proxies().updateProviders();
    releaseFreedHeapSoon();
}

void SetupControllerExt::applyProfileDebounce(bool force) {
    m_debouncer.call(
        FunctionTag::applyProfile,
        [this, force] { runDetached(applyProfile(force, true), QStringLiteral("applyProfile")); },
        m_timings.applyProfileDebounce);
}

QCoro::Task<bool> SetupControllerExt::needSetup() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    ProviderContainer& ref = m_app.ref();
    const std::optional<qint64> profileId = ref.read(currentProfileIdProvider);
    if (!profileId)
        co_return false;
    const SetupState state = co_await loadedSetupState(ref, profileId);
    alive.check();
    co_return state.needSetup(globalState().lastSetupState);
}

SetupParams SetupControllerExt::setupParams() const {
    ProviderContainer& ref = m_app.ref();
    return SetupParams{ref.read(selectedMapProvider), ref.read(appSettingProvider).testUrl};
}

QCoro::Task<void> SetupControllerExt::_setupConfig(PreloadInvoke preloadInvoke) {
    const LifetimeWatch alive = m_app.lifetime().watch();
    ProviderContainer& ref = m_app.ref();
    std::optional<Profile> profile = ref.read(currentProfileProvider);
    if (profile) {
        // A profile whose file went missing is downloaded again before it is set up.
        ProfileFileServices services = m_profileFiles.value_or(ProfileFileServices::standard());
        QCoro::Task<std::optional<Profile>> checking =
            ProfileExtension::checkAndUpdateAndCopy(*profile, std::move(services));
        std::optional<Profile> downloaded = co_await std::move(checking);
        alive.check();
        if (downloaded) {
            m_app.profiles().putProfile(*downloaded);
            profile = downloaded;
        }
    }

    // One reading of the settings for everything this setup hands on: the file, the core, and through the
    // port the core takes, the system proxy. A change made after it is not in this configuration.
    const ClashConfig patch = ref.read(patchClashConfigProvider);
    const UpdateParams liveSettings = ref.read(updateParamsProvider);
    const Result<bool> admin = co_await m_app.core()._requestAdmin(patch.tun.enable);
    alive.check();
    // Rights granted just now restart the core, and the restart sets it up again.
    if (!admin.isSuccess())
        co_return;
    ClashConfig realPatch = patch;
    realPatch.tun.enable = ref.read(realTunEnableProvider);

    const std::optional<qint64> profileId = profile ? std::optional<qint64>(profile->id) : std::nullopt;
    const SetupState setupState = co_await loadedSetupState(ref, profileId);
    alive.check();
    // Recorded before the build, so that a failed setup still counts as applied.
    globalState().lastSetupState = setupState;

    QCoro::Task<Json> building = getProfile(std::move(realPatch), setupState);
    Json config = co_await std::move(building);
    alive.check();
    QString configPath = co_await appPath().configFilePath();
    alive.check();
    co_await writeConfigFile(std::move(configPath), std::move(config));
    alive.check();

    SetupParams params = setupParams();
    QCoro::Task<QString> sending =
        m_app.core().coreController().setupConfig(std::move(params), std::move(preloadInvoke));
    const QString reply = co_await std::move(sending);
    alive.check();
    if (!reply.isEmpty())
        throw std::runtime_error(reply.toStdString());
    ref.notifier(coreMixedPortProvider).setState(patch.mixedPort);
    // A live setting changed while this configuration was on its way went to the core in an update of its
    // own, which the core may have taken before this setup put the older value back: it is sent again.
    if (!(ref.read(updateParamsProvider) == liveSettings))
        updateConfigDebounce();
    addCheckIp();
}

QCoro::Task<Json> SetupControllerExt::getProfile(ClashConfig config, SetupState setupState) {
    const LifetimeWatch alive = m_app.lifetime().watch();
    if (!setupState.profileId)
        co_return Json::object();
    ProviderContainer& ref = m_app.ref();
    const QString defaultUA = packageInfoUa();
    const NetworkProps network = ref.read(networkSettingProvider);
    const bool overrideDns = ref.read(overrideDnsProvider);
    const qint64 profileId = *setupState.profileId;

    Json rawConfig = co_await m_app.core().coreController().getConfig(profileId);
    alive.check();
    QString script;
    QList<Rule> addedRules;
    if (setupState.overwriteType == OverwriteType::script) {
        if (setupState.script) {
            script = co_await scriptText(setupState.script->id);
            alive.check();
        }
    } else {
        addedRules = setupState.addedRules;
    }
    ClashConfig realPatchConfig = config;
    realPatchConfig.tun = getRealTun(config.tun, network.routeMode);
    if (!script.isEmpty()) {
        QCoro::Task<Json> evaluating = globalState().handleEvaluate(script, std::move(rawConfig));
        rawConfig = co_await std::move(evaluating);
        alive.check();
    }

    MakeRealProfileState state;
    state.profilesPath = co_await appPath().profilesPath();
    alive.check();
    state.profileId = profileId;
    state.rawConfig = std::move(rawConfig);
    state.realPatchConfig = std::move(realPatchConfig);
    state.overrideDns = overrideDns;
    state.appendSystemDns = network.appendSystemDns;
    state.addedRules = std::move(addedRules);
    state.defaultUA = defaultUA;
    QCoro::Task<Json> patching = makeRealProfileTask(std::move(state));
    Json result = co_await std::move(patching);
    alive.check();
    co_return result;
}

void SetupControllerExt::fullSetup() {
    ProviderContainer& ref = m_app.ref();
    if (!ref.read(initProvider))
        return;
    ref.notifier(delayDataSourceProvider).setState(DelayMap{});
    runDetached(applyProfile(true), QStringLiteral("fullSetup"));
    ref.notifier(logsProvider).setState(FixedList<Log>(kListCapacityAfterSetup));
    ref.notifier(requestsProvider).setState(FixedList<TrackerInfo>(kListCapacityAfterSetup));
}

// ---- Live settings and mode ------------------------------------------------------------------------------

void SetupControllerExt::updateConfigDebounce() {
    m_debouncer.call(
        FunctionTag::updateConfig,
        [this] {
            std::function<QCoro::Task<void>()> action = [this] { return updateConfig(); };
            runDetached(m_app.common().safeRun(std::move(action)), QStringLiteral("updateConfig"));
        },
        m_timings.updateConfigDebounce);
}

QCoro::Task<void> SetupControllerExt::updateConfig() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    ProviderContainer& ref = m_app.ref();
    UpdateParams params = ref.read(updateParamsProvider);
    const Result<bool> admin = co_await m_app.core()._requestAdmin(params.tun.enable);
    alive.check();
    if (!admin.isSuccess())
        co_return;
    params.tun.enable = ref.read(realTunEnableProvider);
    const qint64 mixedPort = params.mixedPort;
    QCoro::Task<QString> sending = m_app.core().coreController().updateConfig(std::move(params));
    const QString reply = co_await std::move(sending);
    alive.check();
    if (!reply.isEmpty())
        throw std::runtime_error(reply.toStdString());
    // Only now does the core listen on a new port: the system proxy follows from here.
    ref.notifier(coreMixedPortProvider).setState(mixedPort);
}

void SetupControllerExt::changeMode(Mode mode) {
    m_app.ref().notifier(patchClashConfigProvider).update([mode](const ClashConfig& config) {
        return with(config, &ClashConfig::mode, mode);
    });
    if (mode == Mode::global)
        m_app.proxies().updateCurrentGroupName(QStringLiteral("GLOBAL"));
    addCheckIp();
}

void SetupControllerExt::addCheckIp() {
    m_app.ref().notifier(checkIpNumProvider).add();
}

void SetupControllerExt::tryCheckIp() {
    const NetworkDetectionState detection =
        m_networkDetection ? m_networkDetection() : NetworkDetectionState{false, std::nullopt};
    if (!detection.ipInfo && !detection.isLoading)
        addCheckIp();
}

} // namespace velyn
