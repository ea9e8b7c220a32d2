#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

namespace velyn {

class AppController;
class ProviderContainer;

// What the logs page reaches of the program: the state container (the log list it shows) and the two
// operations it calls. The program's is `AppLogsServices`; tests give a recording fake.
class LogsServices {
public:
    virtual ~LogsServices() = default;

    // The state container: `logsProvider`.
    virtual ProviderContainer& ref() = 0;
    // `LogsControllerExt::exportLogs` run through `CommonControllerExt::safeRun` titled "Export logs":
    // true when saved, false when the save dialog was cancelled, none when it failed (the failure has
    // been logged and shown as an in-app message already).
    virtual QCoro::Task<std::optional<bool>> exportLogs() = 0;
    // `GlobalState::showMessage` with the title: the message dialog, waited for until it closes.
    virtual QCoro::Task<void> showMessage(QString message, QString title) = 0;
};

// The program's: the application controller and the global state's message dialog.
class AppLogsServices final : public LogsServices {
public:
    explicit AppLogsServices(AppController& app);

    ProviderContainer& ref() override;
    QCoro::Task<std::optional<bool>> exportLogs() override;
    QCoro::Task<void> showMessage(QString message, QString title) override;

private:
    AppController& m_app;
};

} // namespace velyn
