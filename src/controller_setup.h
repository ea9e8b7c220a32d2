#pragma once

#include "common/json.h"
#include "enum/enums.h"
#include "models/clash_config.h"
#include "models/view_state.h"

#include <QCoroTask>

#include <functional>

namespace velyn {

class AppController;

// Starting and stopping the proxy, applying the current profile to the core, mode changes and the IP check.
class SetupControllerExt {
public:
    explicit SetupControllerExt(AppController& app) : m_app(app) {}

    using PreloadInvoke = std::function<void()>;

    QCoro::Task<void> updateStatus(bool isStart, bool isInit = false);
    QCoro::Task<void> applyProfile(bool force = false, bool silence = false, PreloadInvoke preloadInvoke = {});
    void applyProfileDebounce(bool force = false);
    QCoro::Task<bool> needSetup();
    QCoro::Task<void> _setupConfig(PreloadInvoke preloadInvoke = {});
    QCoro::Task<Json> getProfile(ClashConfig config, SetupState setupState);
    void fullSetup();
    QCoro::Task<void> updateConfigDebounce();
    void changeMode(Mode mode);
    void addCheckIp();
    void tryCheckIp();

private:
    AppController& m_app;
};

} // namespace velyn
