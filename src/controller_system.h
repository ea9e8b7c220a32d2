#pragma once

#include <QCoroTask>
#include <QSize>

namespace velyn {

class AppController;

// Exit, the window, the tray, setting toggles, deep links, the view size, the local address and brightness.
class SystemControllerExt {
public:
    explicit SystemControllerExt(AppController& app) : m_app(app) {}

    // Runs once however many exit requests arrive; ends the process.
    QCoro::Task<void> handleExit();
    QCoro::Task<void> handleBackOrExit();
    QCoro::Task<void> updateTray();
    void updateAutoLaunch();
    void updateSystemProxy();
    void updateTun();
    void initLink();
    QCoro::Task<void> updateVisible();
    void updateViewSize(QSize size);
    QCoro::Task<void> updateLocalIp();
    void updateBrightness();

private:
    AppController& m_app;
};

} // namespace velyn
