/*
 * Runs the log export through the controller's guarded runner and shows messages with a title.
 */
#include "logs/logs_services.h"

#include "app_controller.h"
#include "common_controller_ext.h"
#include "l10n/app_localizations.h"
#include "logs_controller_ext.h"
#include "state/global_state.h"

#include <memory>

namespace velyn {

AppLogsServices::AppLogsServices(AppController& app)
    : m_app(app) {}

ProviderContainer& AppLogsServices::ref() {
    return m_app.ref();
}

QCoro::Task<std::optional<bool>> AppLogsServices::exportLogs() {
    // The runner reports only whether the action ran, so the export's own answer travels through
    // this shared flag. Both the action and this coroutine own it.
    auto saved = std::make_shared<bool>(false);
    SafeRunOptions options;
    options.title = appLocalizations().exportLogs();
    AppController& app = m_app;
    // A lambda coroutine finds its captures in the function object, not in its own frame, so that
    // object has to exist until the export has finished.
    std::function<QCoro::Task<void>()> action = [&app, saved]() -> QCoro::Task<void> {
        *saved = co_await app.logs().exportLogs();
    };
    QCoro::Task<bool> running = m_app.common().safeRun(std::move(action), std::move(options));
    const bool ran = co_await std::move(running);
    // There are three outcomes: no value if the runner returned false, false if the export ran but
    // reported nothing saved, and true if it saved.
    if (!ran)
        co_return std::nullopt;
    co_return *saved;
}

QCoro::Task<void> AppLogsServices::showMessage(QString message, QString title) {
    MessageOptions options;
    options.title = std::move(title);
    QCoro::Task<std::optional<bool>> shown = globalState().showMessage(std::move(message), std::move(options));
    co_await std::move(shown);
}

} // namespace velyn
