#pragma once

#include "common/json.h"
#include "common/lifetime.h"
#include "common/locale.h"
#include "common/message_types.h"
#include "config_build/script_evaluator.h"
#include "enum/enums.h"
#include "models/config.h"
#include "models/view_state.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QTimer;
class QWidget;

namespace velyn {

class CoreController;
class Database;
class Migration;
class Preferences;
class ProviderContainer;
class SingleInstanceLock;
class Window;

// The program's package name and version, read once at start.
struct PackageInfo {
    QString appName;
    QString version;
    QString buildNumber;

    bool operator==(const PackageInfo&) const = default;
};

// What the root view offers for in-app messages and dialogs. The root view installs itself while it exists;
// without it, messages are only logged and dialogs fail.
class MessageHost {
public:
    virtual ~MessageHost() = default;
    // Queues a short message, with an optional action, on the root view.
    virtual void showNotifier(const QString& text, const std::optional<MessageAction>& action) = 0;
    // Shows a confirmation on the message bar at the bottom of the window for `duration`, replacing the
    // one that shows. A host without the bar does nothing.
    virtual void showBottomMessage(const QString& /*text*/, std::chrono::milliseconds /*duration*/) {}
    // The confirmation dialog: true on confirm, false on cancel, none when dismissed by a tap outside.
    virtual QCoro::Task<std::optional<bool>> showMessage(QString message, MessageOptions options) = 0;
    // Any modal dialog: the value it closes with, none when dismissed. A host without dialogs throws
    // NoRootViewError.
    virtual QCoro::Task<std::optional<std::any>> showCommonDialog(DialogBuilder build);
};

// Thrown by the dialog entry points when no root view is there to show them.
class NoRootViewError : public std::runtime_error {
public:
    NoRootViewError();
};

// This process found another instance running, asked it to show its window and ends without touching
// any stored data.
class HandedOverError : public std::runtime_error {
public:
    HandedOverError();
};

// What the start-up reads and sets up. Each empty member takes the program's own service; tests replace
// them. The stored-data services are reached only after the single-instance lock has been taken, so a
// second instance never opens them.
struct StartupServices {
    std::function<Preferences&()> preferences;
    std::function<Migration&()> migration;
    std::function<Database&()> database;
    // The platform's present brightness.
    std::function<Brightness()> brightness;
    std::function<QCoro::Task<PackageInfo>()> packageInfo;
    std::function<SystemLocales()> systemLocales;
    std::function<QCoro::Task<QString>()> lockFilePath;
    std::function<QCoro::Task<QString>()> showRequestFilePath;
    // The program's temporary folder, emptied once this instance holds the lock.
    std::function<QCoro::Task<QString>()> temporaryFolderPath;
    // Sets the window up with the stored geometry; by default the window installed with `setWindow`, and
    // nothing without one.
    std::function<QCoro::Task<void>(int version, WindowProps props)> initWindow;
    // Ends this process once it has handed over to the running instance.
    std::function<void()> endProcess;
};

// One task of the update loop.
using UpdateTask = std::function<QCoro::Task<void>()>;

// The process-wide state that is neither a setting nor watched application state: the update loop that runs
// while the proxy runs, the proxy's start time, the last setup pushed to the core, the package information
// and the in-app message entry points.
class GlobalState {
public:
    explicit GlobalState(StartupServices services = {});
    ~GlobalState();
    GlobalState(const GlobalState&) = delete;
    GlobalState& operator=(const GlobalState&) = delete;

    // Runs once per process: a second call throws. Takes the single-instance lock before anything else
    // (a second instance hands over, ends the process and, should that return, throws HandedOverError),
    // empties the temporary folder of what an earlier run left there, then loads the stored data and
    // yields the state container seeded from it.
    QCoro::Task<std::unique_ptr<ProviderContainer>> init(int version);

    // The main window that the start-up sets up; installed by the program's entry before `init`.
    void setWindow(Window* window) { m_window = window; }
    Window* window() const { return m_window; }

    bool isPre() const { return m_isPre; }
    const PackageInfo& packageInfo() const { return m_packageInfo; }
    void setPackageInfo(PackageInfo info) { m_packageInfo = std::move(info); }

    // The start sequence's initial connect-or-apply step runs only while this is true.
    bool needInitStatus = true;
    // The inputs of the last configuration pushed to the core.
    std::optional<SetupState> lastSetupState;

    // When the proxy was started; none while stopped.
    std::optional<QDateTime> startTime() const { return m_startTime; }
    // The proxy counts as started: a start time is set and lies in the past.
    bool isStart() const;

    // The update loop: one pass runs every task in order, the next pass starts `updateInterval` after the
    // previous one has finished. A list given while a timer is pending is ignored.
    QCoro::Task<void> startUpdateTasks(std::optional<QList<UpdateTask>> tasks = std::nullopt);
    QCoro::Task<void> executorUpdateTask();
    void stopUpdateTasks();
    bool hasPendingUpdate() const;
    // The pause between two passes (1 s).
    void setUpdateInterval(std::chrono::milliseconds interval) { m_updateInterval = interval; }

    // Sets the start time (keeping an earlier one), starts the core's event listener and the update loop.
    QCoro::Task<void> handleStart(CoreController& core, QList<UpdateTask> tasks);
    // Clears the start time and stops the update loop at once, then tells the core to stop its listener,
    // waiting at most `answerLimit`: false when the core did not answer within it.
    QCoro::Task<bool> handleStop(CoreController& core, std::chrono::milliseconds answerLimit);

    // A short in-app message, logged at warning level; an empty text does nothing at all.
    void showNotifier(const QString& text, const std::optional<MessageAction>& action = std::nullopt);
    // A confirmation on the message bar at the bottom of the window, for `duration`; without a root view,
    // or with an empty text, nothing shows.
    void showBottomMessage(const QString& text, std::chrono::milliseconds duration);
    // The confirmation dialog; throws NoRootViewError without a root view.
    QCoro::Task<std::optional<bool>> showMessage(QString message, MessageOptions options = {});
    // A modal dialog over the root view: the value of type T it closes with, none when dismissed (or closed
    // with a value of another type). Throws NoRootViewError without a root view.
    template <typename T> QCoro::Task<std::optional<T>> showCommonDialog(DialogBuilder build) {
        const std::optional<std::any> result = co_await showAnyDialog(std::move(build));
        if (!result || !result->has_value())
            co_return std::nullopt;
        if (const T* value = std::any_cast<T>(&*result))
            co_return *value;
        co_return std::nullopt;
    }
    // The same with the value as it was closed with.
    QCoro::Task<std::optional<std::any>> showAnyDialog(DialogBuilder build);
    // Installed by the root view while it exists; null removes it.
    void setMessageHost(MessageHost* host) { m_messageHost = host; }
    MessageHost* messageHost() const { return m_messageHost; }

    // Runs a user's override script on a configuration (on a worker); a missing "proxy-providers" entry is
    // added as an empty map first. A script still running at the time limit is stopped and fails with
    // ScriptEvaluationError.
    QCoro::Task<Json> handleEvaluate(QString script, Json config);
    // The time limit of a script (ScriptEvaluator::kDefaultTimeLimit); tests shorten it.
    void setScriptTimeLimit(std::chrono::milliseconds limit) { m_scriptEvaluator.setTimeLimit(limit); }
    std::chrono::milliseconds scriptTimeLimit() const { return m_scriptEvaluator.timeLimit(); }

private:
    // Whether this process goes on as the running client.
    QCoro::Task<bool> claimInstance();
    QCoro::Task<void> clearTemporaryFolder();
    QCoro::Task<std::unique_ptr<ProviderContainer>> _initData(int version);
    QCoro::Task<Config> loadConfig(Preferences& preferences, Migration& migration, Database& database);
    QCoro::Task<void> initWindow(int version, WindowProps props);

    StartupServices m_services;
    std::unique_ptr<SingleInstanceLock> m_instanceLock;
    Window* m_window = nullptr;
    bool m_isPre = true;
    bool m_initialised = false;
    PackageInfo m_packageInfo;
    std::optional<QDateTime> m_startTime;
    QList<UpdateTask> m_updateFunctions;
    std::unique_ptr<QTimer> m_timer;
    bool m_passRunning = false;
    bool m_stopRequested = false;
    std::chrono::milliseconds m_updateInterval{1000};
    MessageHost* m_messageHost = nullptr;
    ScriptEvaluator m_scriptEvaluator;
    OwnerLifetime m_lifetime; // last: ends first
};

// The one instance, created on first use and kept for the life of the process.
GlobalState& globalState();

// Light or dark, as the platform's palette shows it now (light without a GUI application).
Brightness platformBrightness();

} // namespace velyn
