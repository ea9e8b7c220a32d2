/*
 * Fills a table of page factories without building any page yet. Each factory runs only when
 * called and holds the controller by reference, so the controller must outlive the table.
 */
#include "wiring/program_settings.h"

#include "app_controller.h"
#include "config/config_services.h"
#include "config/config_view.h"
#include "connections/connections_view.h"
#include "logs/logs_view.h"
#include "resources/resources_services.h"
#include "resources/resources_view.h"
#include "widgets/kept_with.h"

namespace velyn {

SettingsPages programSettingsPages(AppController& app) {
    SettingsPages pages;
    pages.resources = [&app] {
        // The view takes a reference to the services, so they must exist first; moving the
        // unique_ptr into keepWith leaves their address unchanged.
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
