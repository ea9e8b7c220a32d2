/*
 * Keeps the process-wide start time and a repeating chain of update tasks, and passes messages and
 * scripts on to a host and an evaluator. handleStart records the time, starts the core's listener
 * and launches the chain without waiting for it; handleStop undoes the three in the order time,
 * listener, chain. In the chain, startUpdateTasks runs one pass, then arms a single-shot timer
 * that calls it again. m_passRunning and the timer together keep a second chain from starting, and
 * m_stopRequested tells a running pass to end.
 */
#include "state.h"

#include "common/clock.h"
#include "common/detached.h"
#include "common/print.h"
#include "core/core_controller.h"
#include "providers/state_container.h"

#include <QTimer>

namespace velyn {

NoRootViewError::NoRootViewError() : std::runtime_error("Null check operator used on a null value") {}

GlobalState::GlobalState() = default;
GlobalState::~GlobalState() = default;

// False as well for a start time that is not yet in the past, such as one set at this same
// instant.
bool GlobalState::isStart() const { return m_startTime && *m_startTime < Clock::instance().nowLocal(); }

bool GlobalState::hasPendingUpdate() const { return m_timer && m_timer->isActive(); }

QCoro::Task<void> GlobalState::startUpdateTasks(std::optional<QList<UpdateTask>> tasks) {
    // One chain at a time: a pending timer or a running pass already leads to the next pass.
    if (hasPendingUpdate() || m_passRunning)
        co_return;
    // Reached only when no chain is alive; the timer passes no list, so the stored one is kept.
    if (tasks)
        m_updateFunctions = std::move(*tasks);
    if (m_updateFunctions.isEmpty())
        co_return;
    m_stopRequested = false;
    co_await executorUpdateTask();
    if (m_stopRequested || m_updateFunctions.isEmpty())
        co_return;
    if (!m_timer) {
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] {
            runDetached(startUpdateTasks(), QStringLiteral("update tasks"));
        });
    }
    // Armed after the pass has ended, so the interval is the pause between two passes: slow tasks
    // delay the next pass and never overlap it.
    m_timer->start(m_updateInterval);
}

QCoro::Task<void> GlobalState::executorUpdateTask() {
    m_passRunning = true;
    // The pass runs over its own copy, so a list replaced meanwhile takes effect with the next pass.
    const QList<UpdateTask> tasks = m_updateFunctions;
    for (const UpdateTask& task : tasks) {
        // Checked between tasks: a stop lets the current task finish and skips the rest.
        if (m_stopRequested)
            break;
        try {
            co_await task();
        } catch (const std::exception& error) {
            commonPrint().log(QStringLiteral("update task failed: %1").arg(QString::fromUtf8(error.what())),
                              LogLevel::warning);
        }
    }
    m_passRunning = false;
}

void GlobalState::stopUpdateTasks() {
    if (m_timer)
        m_timer->stop();
    // A pass that is running now ends the loop when it finishes.
    if (m_passRunning)
        m_stopRequested = true;
}

QCoro::Task<void> GlobalState::handleStart(QList<UpdateTask> tasks) {
    // A second start keeps the first start time.
    if (!m_startTime)
        m_startTime = Clock::instance().nowLocal();
    co_await coreController().startListener();
    runDetached(startUpdateTasks(std::move(tasks)), QStringLiteral("update tasks"));
}

QCoro::Task<void> GlobalState::handleStop() {
    m_startTime.reset();
    co_await coreController().stopListener();
    stopUpdateTasks();
}

void GlobalState::showNotifier(const QString& text, const std::optional<MessageAction>& action) {
    if (text.isEmpty())
        return;
    commonPrint().log(QStringLiteral("[notifier] ") + text, LogLevel::warning);
    if (m_messageHost)
        m_messageHost->showNotifier(text, action);
}

QCoro::Task<std::optional<bool>> GlobalState::showMessage(QString message, MessageOptions options) {
    if (!m_messageHost)
        throw NoRootViewError();
    std::optional<bool> answer = co_await m_messageHost->showMessage(std::move(message), std::move(options));
    co_return answer;
}

QCoro::Task<Json> GlobalState::handleEvaluate(QString script, Json config) {
    // Missing or null becomes an empty object, so the script always finds an object under this
    // key.
    if (!config.contains("proxy-providers") || config["proxy-providers"].is_null())
        config["proxy-providers"] = Json::object();
    Json result = co_await m_scriptEvaluator.handleEvaluate(std::move(script), std::move(config));
    co_return result;
}

QCoro::Task<std::unique_ptr<ProviderContainer>> GlobalState::init(int version) {
    if (m_initialised)
        throw std::logic_error("GlobalState.init runs once per process");
    m_initialised = true;
    m_isPre = false;
    Q_UNUSED(version);
    // Seeding from the stored data comes with the start routine.
    co_return std::make_unique<ProviderContainer>();
}

GlobalState& globalState() {
    static GlobalState instance;
    return instance;
}

} // namespace velyn
