#pragma once

#include "models/tracker_info.h"

#include <QList>
#include <QString>

#include <QCoroTask>

namespace velyn {

class AppController;
class ProviderContainer;

// What the connections and requests pages and the connection log sheet reach of the program: the state
// container (`requestsProvider`) and the core's connection operations. The program's is
// `AppTrackerServices`; tests give a recording fake.
class TrackerServices {
public:
    virtual ~TrackerServices() = default;

    // The state container: `requestsProvider`.
    virtual ProviderContainer& ref() = 0;
    // The core's open connections; throws when the core does not answer.
    virtual QCoro::Task<QList<TrackerInfo>> getConnections() = 0;
    // Send the command without waiting for the core's answer.
    virtual QCoro::Task<void> closeConnection(QString id) = 0;
    virtual QCoro::Task<void> closeConnections() = 0;
};

// The program's: the application controller's core family.
class AppTrackerServices final : public TrackerServices {
public:
    explicit AppTrackerServices(AppController& app);

    ProviderContainer& ref() override;
    QCoro::Task<QList<TrackerInfo>> getConnections() override;
    QCoro::Task<void> closeConnection(QString id) override;
    QCoro::Task<void> closeConnections() override;

private:
    AppController& m_app;
};

} // namespace velyn
