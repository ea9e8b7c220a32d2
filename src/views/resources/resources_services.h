#pragma once

#include "models/core_protocol.h"
#include "models/safe_run_options.h"

#include <QString>

#include <QCoroTask>

#include <functional>

namespace velyn {

class AppController;

// What the resources page asks of the program beyond the patch configuration it reads and writes in the
// state container. The settings view hands one to the page; tests give their own.
class ResourcesServices {
public:
    virtual ~ResourcesServices() = default;
    // The program's home folder, where the geo-data files live.
    virtual QCoro::Task<QString> homeDirPath() = 0;
    // Has the core download one geo-data file again; fails with the core's error, and when it did not
    // answer.
    virtual QCoro::Task<void> updateGeoData(UpdateGeoDataParams params) = 0;
    // The controller's guarded runner: a failure is logged and shown, and yields false.
    virtual QCoro::Task<bool> safeRun(std::function<QCoro::Task<void>()> action, SafeRunOptions options) = 0;
};

// The program's: the application paths and the controller's operations.
class AppResourcesServices final : public ResourcesServices {
public:
    explicit AppResourcesServices(AppController& app)
        : m_app(app) {}

    QCoro::Task<QString> homeDirPath() override;
    QCoro::Task<void> updateGeoData(UpdateGeoDataParams params) override;
    QCoro::Task<bool> safeRun(std::function<QCoro::Task<void>()> action, SafeRunOptions options) override;

private:
    AppController& m_app;
};

} // namespace velyn
