#pragma once

#include "models/values.h"

#include <QCoroTask>

namespace velyn {

class AppController;

// Connecting, initialising and restarting the core, and the administrator rights TUN needs.
class CoreControllerExt {
public:
    explicit CoreControllerExt(AppController& app) : m_app(app) {}

    // Never fails.
    QCoro::Task<void> _connectCore();
    QCoro::Task<void> _initCore();
    QCoro::Task<void> restartCore(bool start = false);
    // True when it had to restart the core.
    QCoro::Task<bool> tryStartCore();
    QCoro::Task<Result<bool>> _requestAdmin(bool enable);

private:
    AppController& m_app;
};

} // namespace velyn
