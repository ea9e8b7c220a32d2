/*
 * Supplies the settings with factories for the pages that need the running app; a page is made
 * only when its factory is called. The factories hold the controller by reference, so `app` must
 * outlive the returned object.
 */
#include "views/settings/program_settings.h"

#include "controller.h"
#include "views/config/config_services.h"
#include "views/config/config_view.h"
#include "views/connections/connections_view.h"
#include "views/logs/logs_view.h"
#include "views/resources/resources_services.h"
#include "views/resources/resources_view.h"
#include "widgets/kept_with.h"

namespace velyn {

SettingsPages programSettingsPages(AppController& app) {
    SettingsPages pages;
    pages.resources = [&app] {
        // The page is constructed with this object, so it comes first; keepWith() then takes
        // ownership, which would otherwise end with the lambda.
        auto services = std::make_unique<AppResourcesServices>(app);
        auto* page = new ResourcesView(app.ref(), *services);
        keepWith(*page, std::move(services));
        return page;
    };
    pages.config = [&app] {
        auto services = std::make_unique<AppConfigServices>(app);
        auto* page = new ConfigView(app.ref(), *services);
        keepWith(*page, std::move(services));
        return page;
    };
    pages.connections = [&app] { return makeConnectionsPage(app); };
    pages.requests = [&app] { return makeRequestsPage(app); };
    pages.logs = [&app] { return makeLogsPage(app); };
    return pages;
}

} // namespace velyn
