#pragma once

#include "enum/enums.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace velyn {

class AppController;

struct SafeRunOptions {
    bool silence = true;
    std::optional<QString> title;
    std::function<void()> onStart;
    std::function<void()> onEnd;
};

// Guarded runners, the page switch and the small operations the dashboard, tray and hotkeys share.
class CommonControllerExt {
public:
    explicit CommonControllerExt(AppController& app) : m_app(app) {}


    // Runs `action` and absorbs its failure: logged, then shown as an in-app message (silence) or a dialog.
    // Yields false on failure.
    QCoro::Task<bool> safeRun(std::function<QCoro::Task<void>()> action, SafeRunOptions options = {});

    // `safeRun` with the loading flag of `tag` raised while the action runs; shows a dialog on failure
    // unless `silence`.
    QCoro::Task<bool> loadingRun(std::function<QCoro::Task<void>()> action, std::optional<LoadingTag> tag,
                                 bool silence = false, std::optional<QString> title = std::nullopt);

    void toPage();
    void updateStart();
    void updateMode();
    QCoro::Task<void> updateTraffic();
    void updateRunTime();
    void updateSpeedStatistics();

private:
    AppController& m_app;
};

} // namespace velyn
