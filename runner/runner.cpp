/*
 * Builds the pieces that host the program and ties their lifetimes together. A quit signal goes
 * through forwardQuitRequest to the window extension, with the normal exit as the fallback.
 */
#include "runner.h"

#include "window_ext_plugin.h"

#include <QCoreApplication>

namespace velyn::runner {

namespace {

std::unique_ptr<LoginItemService> sessionLoginItems() {
    return std::make_unique<XdgAutostartLoginItem>(XdgAutostartLoginItem::defaultFolder(),
                                                   QCoreApplication::applicationFilePath(), QStringLiteral("Velyn"));
}

} // namespace

Runner::Runner()
    : Runner(Options{}) {}

// Members initialise in declaration order: the channel needs the login items, and the quit signals
// come last because their callback reads m_normalExit.
Runner::Runner(Options options)
    : m_messenger(options.messenger ? *options.messenger : ChannelMessenger::instance())
    , m_loginItems(options.loginItems ? std::move(options.loginItems) : sessionLoginItems())
    , m_launchAtStartup(*m_loginItems, m_messenger)
    , m_plugins(m_messenger)
    , m_normalExit(options.normalExit ? std::move(options.normalExit) : [] { QCoreApplication::exit(0); })
    , m_quitSignals([this] { forwardQuitRequest(m_normalExit); }) {
    registerGeneratedPlugins(m_plugins);
}

Runner::~Runner() {
    WindowExtPlugin::unregister();
}

} // namespace velyn::runner
