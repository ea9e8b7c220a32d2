#pragma once

#include "common/notifier.h"
#include "state/global_state.h"

#include <QString>

#include <QCoroTask>

#include <optional>

namespace velyn {

class AppController;
class ProviderContainer;

// What the live-figure cards reach of the program. They read the traffic, the addresses and the detection
// state in the state container and ask the core about memory only through the controller.
class FigureCardServices {
public:
    virtual ~FigureCardServices() = default;

    virtual ProviderContainer& ref() = 0;
    // The memory figure in bytes, 0 at first, shared by every memory card made with these services, so a
    // card shown anew starts from the last figure measured.
    virtual Notifier<qint64>& memoryFigure() = 0;
    // The resident memory of the program's own process, none when the system does not tell.
    virtual QCoro::Task<std::optional<qint64>> processMemory() = 0;
    // `CoreControllerExt::getMemory`: none while the core is not connected; fails when the core's reply is
    // no whole number or the call fails.
    virtual QCoro::Task<std::optional<qint64>> coreMemory() = 0;
    // `CoreControllerExt::requestGc`.
    virtual QCoro::Task<void> requestGc() = 0;
    // `GlobalState::showMessage`.
    virtual QCoro::Task<std::optional<bool>> showMessage(QString message, MessageOptions options) = 0;
};

// The program's: the application controller over its state container, the global state's dialogs, and one
// memory figure for the whole program.
class AppFigureCardServices final : public FigureCardServices {
public:
    AppFigureCardServices(AppController& app, ProviderContainer& ref)
        : m_app(app)
        , m_ref(ref) {}

    ProviderContainer& ref() override { return m_ref; }
    Notifier<qint64>& memoryFigure() override;
    QCoro::Task<std::optional<qint64>> processMemory() override;
    QCoro::Task<std::optional<qint64>> coreMemory() override;
    QCoro::Task<void> requestGc() override;
    QCoro::Task<std::optional<bool>> showMessage(QString message, MessageOptions options) override;

private:
    AppController& m_app;
    ProviderContainer& m_ref;
};

} // namespace velyn
