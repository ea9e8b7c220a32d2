#pragma once

#include "settings/settings_services.h"

namespace velyn {

class AppController;

// The pages of the other screen areas that the settings tab opens: resources, connections, requests, the
// core settings and the logs, each over the program's controller with services of its own.
SettingsPages programSettingsPages(AppController& app);

} // namespace velyn
