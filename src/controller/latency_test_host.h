#pragma once

#include "services/latency_test.h"

#include <memory>

namespace velyn {

class AppController;

// The latency test's host over an application controller; once the controller has gone, every call throws
// OwnerGone.
std::unique_ptr<LatencyTestHost> controllerLatencyTestHost(AppController& app);

// A latency test over the process-wide application controller, with the default waits.
QCoro::Task<void> delayTest(QList<Proxy> nodes);

} // namespace velyn
