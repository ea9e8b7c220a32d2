/*
 * Runs actions so that their failures end in a log line and a message, and carries out small state
 * changes on the container the controller is attached to. `loadingRun` wraps `safeRun`, which
 * hands a caught exception to `showFailure`. The periodic updates take the start time from the
 * global state as the sign of a running proxy, and the run time they publish is what `updateStart`
 * later reads to choose between start and stop.
 */
#include "common_controller_ext.h"

#include "app_controller.h"
#include "common/clock.h"
#include "common/detached.h"
#include "common/error_text.h"
#include "common/print.h"
#include "core/core_controller.h"
#include "core_controller_ext.h"
#include "l10n/app_localizations.h"
#include "setup_controller_ext.h"
#include "state/app_state_providers.h"
#include "state/global_state.h"
#include "state/settings_providers.h"

namespace velyn {

namespace {

// A value outside the three cases falls through the switch and restarts the cycle at rule.
Mode nextMode(Mode mode) {
    switch (mode) {
    case Mode::rule:
        return Mode::global;
    case Mode::global:
        return Mode::direct;
    case Mode::direct:
        return Mode::rule;
    }
    return Mode::rule;
}

} // namespace

QCoro::Task<bool> CommonControllerExt::safeRun(std::function<QCoro::Task<void>()> action,
                                               SafeRunOptions options) {
    const LifetimeWatch alive = m_app.lifetime().watch();
    std::exception_ptr failure;
    try {
        // Inside the try, so a throwing `onStart` is handled like a failed action and `onEnd`
        // still runs.
        if (options.onStart)
            options.onStart();
        co_await action();
        alive.check();
    } catch (...) {
        // Once the owner is gone the exception leaves here and `onEnd` is skipped; the one from
        // `loadingRun` holds a reference to the container.
        rethrowIfOwnerGone();
        failure = std::current_exception();
    }
    // A failure can come after a wait that outlived the controller (the core's calls all fail when the
    // core service goes at the very end): then there is nobody left to tell.
    alive.check();
    if (!failure) {
        if (options.onEnd)
            options.onEnd();
        co_return true;
    }
    // Held back until `onEnd` has run; otherwise a failure that cannot be shown would leave a
    // loading flag raised.
    std::exception_ptr showing;
    try {
        showFailure(failure, options);
    } catch (...) {
        showing = std::current_exception();
    }
    if (options.onEnd)
        options.onEnd();
    if (showing)
        std::rethrow_exception(showing);
    co_return false;
}

// Logging comes first, so the failure is on record even when showing it throws. Without a title, a
// failure "timeout" is logged as "null ===> timeout, ".
void CommonControllerExt::showFailure(std::exception_ptr failure, const SafeRunOptions& options) {
    // There is no stack trace to add in this program; the part after the comma stays empty.
    commonPrint().log(options.title.value_or(QStringLiteral("null")) + QStringLiteral(" ===> ") +
                          errorText(failure) + QStringLiteral(", "),
                      LogLevel::warning);
    const QString text = zhError(failure);
    // This path returns before the host check below, so a silent failure never raises
    // `NoRootViewError`.
    if (options.silence) {
        globalState().showNotifier(text);
        return;
    }
    if (!globalState().messageHost())
        throw NoRootViewError();
    MessageOptions dialog;
    dialog.title = options.title.value_or(appLocalizations().tip());
    runDetached(globalState().showMessage(text, std::move(dialog)), QStringLiteral("failure dialog"));
}

QCoro::Task<bool> CommonControllerExt::loadingRun(std::function<QCoro::Task<void>()> action,
                                                  std::optional<LoadingTag> tag, bool silence,
                                                  std::optional<QString> title) {
    const LifetimeWatch alive = m_app.lifetime().watch();
    SafeRunOptions options;
    options.silence = silence;
    options.title = std::move(title);
    // Without a tag both hooks stay empty and no container is needed, so the action can run before
    // `attach`.
    if (tag) {
        ProviderContainer& ref = m_app.ref();
        const LoadingTag loading = *tag;
        options.onStart = [&ref, loading] { ref.notifier(loadingProvider(loading)).start(); };
        options.onEnd = [&ref, loading] { ref.notifier(loadingProvider(loading)).stop(); };
    }
    QCoro::Task<bool> running = safeRun(std::move(action), std::move(options));
    const bool done = co_await std::move(running);
    alive.check();
    co_return done;
}

void CommonControllerExt::toPage() {
    m_app.ref().notifier(currentPageLabelProvider).setState(PageLabel::profiles);
}

void CommonControllerExt::updateStart() {
    // Presence decides, not the amount: a run time of 0 ms still counts as running and leads to a
    // stop.
    const bool isStart = m_app.ref().read(runTimeProvider).has_value();
    runDetached(m_app.setup().updateStatus(!isStart), QStringLiteral("updateStart"));
}

void CommonControllerExt::updateMode() {
    m_app.ref().notifier(patchClashConfigProvider).update([](const ClashConfig& config) {
        return with(config, &ClashConfig::mode, nextMode(config.mode));
    });
}

QCoro::Task<void> CommonControllerExt::updateTraffic() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    ProviderContainer& ref = m_app.ref();
    // Read once, so the sample and the total follow the same setting even if the user changes it
    // between the two waits.
    const bool onlyProxy = ref.read(appSettingProvider).onlyStatisticsProxy;
    const Traffic traffic = co_await m_app.core().coreController().getTraffic(onlyProxy);
    alive.check();
    // A sample that comes back after the proxy stopped belongs to a run that has ended.
    if (!globalState().startTime())
        co_return;
    ref.notifier(trafficsProvider).addTraffic(traffic);
    const Traffic total = co_await m_app.core().coreController().getTotalTraffic(onlyProxy);
    alive.check();
    // The proxy may also stop during the second wait; the sample then stays in the ring, but the
    // total is left as it was.
    if (!globalState().startTime())
        co_return;
    ref.notifier(totalTrafficProvider).setState(total);
}

void CommonControllerExt::updateRunTime() {
    const std::optional<QDateTime> startTime = globalState().startTime();
    std::optional<qint64> runTime;
    // With a start at 10000 ms and the clock at 12500 ms this gives 2500.
    if (startTime)
        runTime = Clock::instance().nowMillis() - startTime->toMSecsSinceEpoch();
    m_app.ref().notifier(runTimeProvider).setState(runTime);
}

void CommonControllerExt::updateSpeedStatistics() {
    m_app.ref().notifier(appSettingProvider).update([](const AppSettingProps& props) {
        return with(props, &AppSettingProps::showTrayTitle, !props.showTrayTitle);
    });
}

} // namespace velyn
