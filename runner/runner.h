#pragma once

#include "launch_at_startup.h"
#include "plugin_registry.h"
#include "quit_forwarding.h"

#include <functional>
#include <memory>

namespace velyn::runner {

// What hosts the program library for the life of the process: the launch-at-login channel, the platform
// plug-ins and the forwarding of the operating system's quit requests. Made once the application object
// exists and before the program's entry runs; keeps nothing else.
class Runner {
public:
    struct Options {
        ChannelMessenger* messenger = nullptr; // none: the process-wide one
        std::unique_ptr<LoginItemService> loginItems; // none: the session's autostart entry
        // How the application ends when nobody takes a quit request (none: the event loop ends with 0).
        std::function<void()> normalExit;
    };

    Runner();
    explicit Runner(Options options);
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    const QStringList& registeredPlugins() const { return m_plugins.keys(); }

private:
    ChannelMessenger& m_messenger;
    std::unique_ptr<LoginItemService> m_loginItems;
    LaunchAtStartupChannel m_launchAtStartup;
    PluginRegistry m_plugins;
    std::function<void()> m_normalExit;
    QuitSignals m_quitSignals;
};

} // namespace velyn::runner
