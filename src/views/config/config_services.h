#pragma once

#include <QCoroTask>

namespace velyn {

class AppController;

// What the core settings page asks of the program beyond the settings it reads and writes in the state
// container. The settings view hands one to the page; tests give their own.
class ConfigServices {
public:
    virtual ~ConfigServices() = default;
    // Whether another program holds the local port now, so that the core could not listen on it.
    virtual QCoro::Task<bool> isPortInUse(qint64 port) = 0;
};

// The program's: the application controller's port check.
class AppConfigServices final : public ConfigServices {
public:
    explicit AppConfigServices(AppController& app)
        : m_app(app) {}

    QCoro::Task<bool> isPortInUse(qint64 port) override;

private:
    AppController& m_app;
};

} // namespace velyn
