/*
 * Supplies the memory figures for the program and its core, and forwards the request for a garbage
 * collection and the message dialog.
 */
#include "figures/figure_services.h"

#include "app_controller.h"
#include "common/process_memory.h"
#include "core_controller_ext.h"

namespace velyn {

Notifier<qint64>& AppFigureCardServices::memoryFigure() {
    // One notifier is shared by all instances and lives until the process ends, so a card built
    // later starts from the last figure. Before any reading it holds 0.
    static Notifier<qint64> figure(0);
    return figure;
}

QCoro::Task<std::optional<qint64>> AppFigureCardServices::processMemory() {
    co_return residentMemoryBytes();
}

QCoro::Task<std::optional<qint64>> AppFigureCardServices::coreMemory() {
    // The task is kept in a local of this coroutine's frame, so it stays alive until its result
    // has arrived.
    QCoro::Task<std::optional<qint64>> asked = m_app.core().getMemory();
    co_return co_await std::move(asked);
}

QCoro::Task<void> AppFigureCardServices::requestGc() {
    co_await m_app.core().requestGc();
}

QCoro::Task<std::optional<bool>> AppFigureCardServices::showMessage(QString message, MessageOptions options) {
    QCoro::Task<std::optional<bool>> shown = globalState().showMessage(std::move(message), std::move(options));
    co_return co_await std::move(shown);
}

} // namespace velyn
