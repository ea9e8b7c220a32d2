#pragma once

#include "services/quick_connect.h"

#include <memory>

namespace velyn {

class AppController;
struct LatencyTestOptions;

// Quick connect's host over an application controller; its latency tests wait for answers as `latency`
// says.
std::unique_ptr<QuickConnectHost> controllerQuickConnectHost(AppController& app,
                                                             const LatencyTestOptions& latency);
std::unique_ptr<QuickConnectHost> controllerQuickConnectHost(AppController& app);

// The process-wide instance over the application controller, made on first use.
QuickConnect& quickConnect();

} // namespace velyn
