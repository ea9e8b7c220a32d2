#include "plugin_registry.h"

#include "window_ext_plugin.h"

namespace velyn::runner {

PluginRegistrar PluginRegistry::registrarFor(const QString& key) {
    m_keys << key;
    return PluginRegistrar{key, m_messenger};
}

const QStringList& generatedPluginKeys() {
    static const QStringList keys{
        QStringLiteral("AppLinksPlugin"),          // deep links delivered by the system
        QStringLiteral("ConnectivityPlugin"),      // network connectivity changes
        QStringLiteral("DeviceInfoPlugin"),        // the hardware identifier
        QStringLiteral("AccentColorPlugin"),       // the system's accent colour
        QStringLiteral("FilePickerPlugin"),        // open and save dialogs
        QStringLiteral("FileSelectorPlugin"),      // file selector
        QStringLiteral("WebViewPlugin"),           // embedded web view
        QStringLiteral("JavaScriptCorePlugin"),    // JavaScript evaluation
        QStringLiteral("HotKeyPlugin"),            // global hotkeys
        QStringLiteral("CodeScannerPlugin"),       // code scanner
        QStringLiteral("PackageInfoPlugin"),       // the program's version
        QStringLiteral("PathProviderPlugin"),      // application directories
        QStringLiteral("ScreenRetrieverPlugin"),   // screen information
        QStringLiteral("CrashReportingPlugin"),    // crash and usage reporting client
        QStringLiteral("PreferencesPlugin"),       // preferences store
        QStringLiteral("SqliteChannelPlugin"),     // SQLite through a channel
        QStringLiteral("SqliteLibraryPlugin"),     // SQLite library: asked for, nothing registered
        QStringLiteral("TrayManagerPlugin"),       // tray icon, tooltip and menu
        QStringLiteral("UrlLauncherPlugin"),       // addresses in the browser
        QStringLiteral("WindowExtPlugin"),         // the program's window extension: quit forwarding
        QStringLiteral("WindowManagerPlugin"),     // window control and the hidden-at-launch hook
    };
    return keys;
}

void registerGeneratedPlugins(PluginRegistry& registry) {
    for (const QString& key : generatedPluginKeys()) {
        const PluginRegistrar registrar = registry.registrarFor(key);
        if (key == QLatin1String("WindowExtPlugin"))
            WindowExtPlugin::registerWith(registrar.messenger);
    }
}

} // namespace velyn::runner
