#pragma once

#include "enum/enums.h"
#include "models/safe_run_options.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace velyn {

class AppController;

// Guarded runners, the page switch and the small operations the dashboard, tray and hotkeys share.
class CommonControllerExt {
public:
    explicit CommonControllerExt(AppController& app)
        : m_app(app) {}

    // Runs `action` and absorbs its failure: logged at warning level, then shown as an in-app message
    // (silence) or as a dialog that is not waited for. Yields false on failure. `onEnd` runs in either
    // case; when the failure cannot be shown (no root view for the dialog), that failure is thrown after
    // `onEnd`.
    QCoro::Task<bool> safeRun(std::function<QCoro::Task<void>()> action, SafeRunOptions options = {});

    // `safeRun` with the loading flag of `tag` raised while the action runs; shows a dialog on failure
    // unless `silence`.
    QCoro::Task<bool> loadingRun(std::function<QCoro::Task<void>()> action, std::optional<LoadingTag> tag,
                                 bool silence = false, std::optional<QString> title = std::nullopt);

    // Makes the profiles page the current one.
    void toPage();
    // Starts the proxy when it is stopped, stops it when it runs; not waited for.
    void updateStart();
    // Advances the outbound mode: rule, global, direct, rule.
    void updateMode();
    // One pass of the traffic task: the newest sample joins the ring, the running total is replaced.
    QCoro::Task<void> updateTraffic();
    // One pass of the run-time task: milliseconds since the start, none while stopped.
    void updateRunTime();
    // Toggles the speed shown beside the tray icon.
    void updateSpeedStatistics();

private:
    void showFailure(std::exception_ptr failure, const SafeRunOptions& options);

    AppController& m_app;
};

} // namespace velyn
