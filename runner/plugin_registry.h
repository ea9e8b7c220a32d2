#pragma once

#include "plugins/method_channel.h"

#include <QString>
#include <QStringList>

namespace velyn::runner {

// What a platform plug-in is handed when it is registered: its key and the messenger its channels use.
struct PluginRegistrar {
    QString key;
    ChannelMessenger& messenger;
};

// Gives out one registrar per plug-in key and remembers the order in which they were asked for.
class PluginRegistry {
public:
    explicit PluginRegistry(ChannelMessenger& messenger)
        : m_messenger(messenger) {}

    PluginRegistrar registrarFor(const QString& key);
    const QStringList& keys() const { return m_keys; }

private:
    ChannelMessenger& m_messenger;
    QStringList m_keys;
};

// Registers every platform plug-in, in a fixed order. On this platform the program makes most platform
// services itself when it starts (tray, hotkeys, deep links, window, device information, preferences,
// database, browser); their registrars are still asked for in order, and the runner's own plug-ins
// (the window extension that forwards quit requests) are registered with theirs.
void registerGeneratedPlugins(PluginRegistry& registry);

// The keys, in registration order.
const QStringList& generatedPluginKeys();

} // namespace velyn::runner
