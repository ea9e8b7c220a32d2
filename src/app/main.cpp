/*
 * Starts the program and runs its main loop. The application-wide settings are made first; then a
 * coroutine builds the long-lived objects step by step, each step using what the earlier ones
 * produced, and ends by putting the root view into the main window. A failure in any step is
 * caught in that coroutine and shown as an error page in the same window, so the loop keeps
 * running either way. The objects live in one struct on the stack of the function that runs the
 * loop, and the order of its members decides the order of their destruction.
 */
#include "main.h"

#include "account/http_overrides.h"
#include "app_controller.h"
#include "application.h"
#include "assets/asset_images.h"
#include "buildconfig.h"
#include "common/detached.h"
#include "common/error_text.h"
#include "common/print.h"
#include "desktop/device_info.h"
#include "desktop/link_manager.h"
#include "desktop/x11_hotkey_backend.h"
#include "desktop_services.h"
#include "desktop_ui/main_window.h"
#include "desktop_ui/system_tray.h"
#include "init_error_screen.h"
#include "plugins/method_channel.h"
#include "state/derived_providers.h"
#include "state/global_state.h"
#include "state/state_container.h"
#include "storage/app_path.h"
#include "system_controller_ext.h"
#include "theme/tavo_style.h"
#include "wiring/program_pages.h"

#include <QApplication>

namespace velyn {

namespace {

// ---- Start routine ---------------------------------------------------------------------------------------

// What lives from the start to the end of the run.
struct Program {
    // First, so that it outlives the root view whose hotkey manager uses it.
    std::unique_ptr<HotKeyBackend> hotKeys;
    // Members are destroyed from the last to the first: the container, then the desktop services,
    // then the device, links, tray and window that the services were given. Moving a member
    // changes what is still alive while another shuts down.
    MainWindow window;
    std::unique_ptr<SystemTray> tray = std::make_unique<SystemTray>();
    FileOpenLinkSource links;
    QtDeviceInfo device;
    // Both pointers stay empty until their step of the start routine has run, and remain so if an
    // earlier step fails.
    std::unique_ptr<DesktopServices> desktop;
    std::unique_ptr<ProviderContainer> container;
};

QString describe(std::exception_ptr error) {
    return errorText(std::move(error), QStringLiteral("unknown error"));
}

// The coroutine holds a reference to the program and so must not outlive it; the observer is taken
// by value and lives in the coroutine's frame across every suspension.
QCoro::Task<void> runApp(Program& program, StartObserver observer) {
    // C++ keeps no stack trace of an exception; the steps passed stand in for it on the error page.
    QStringList steps;
    // The name is recorded before the observer is called and before the step's work begins, so the
    // last line of the list on the error page is the step that failed.
    const auto step = [&steps, &observer](const QString& name) {
        steps << name;
        if (observer.stepStarted)
            observer.stepStarted(name);
    };
    try {
        step(QStringLiteral("system version"));
        // Kept for the global state step, which needs the version for its init.
        const int version = co_await program.device.majorVersion();

        step(QStringLiteral("desktop services"));
        DesktopServices::Options options;
        options.tools.paths = macToolPathsIn(macToolsFolder(
            QString::fromUtf8(build::macToolsDir), qEnvironmentVariable("VELYN_MAC_TOOLS_DIR")));
        options.corePath = appPath().corePath();
        options.showRequestFilePath = co_await appPath().showRequestFilePath();
        options.dnsUndoFilePath = co_await appPath().dnsUndoFilePath();
        options.proxyUndoFilePath = co_await appPath().proxyUndoFilePath();
        // The code given here ends the main loop and becomes the return value of exec, and so of
        // runProgram.
        options.exitProcess = [](int code) { QCoreApplication::exit(code); };
        program.desktop = std::make_unique<DesktopServices>(
            appController(),
            DesktopServices::Platforms{program.window, program.tray.get(), program.links, program.device,
                                       ChannelMessenger::instance()},
            options);

        step(QStringLiteral("global state"));
        globalState().setWindow(&program.desktop->window());
        // The container made here is dereferenced when the root view is created, so this step has
        // to come before that one.
        program.container = co_await globalState().init(version);

        step(QStringLiteral("HTTP settings"));
        VelynHttpOverrides::install([] {
            // The program's own requests take the road the system proxy takes: the port the core listens on.
            const ProxyState proxy = appController().ref().read(proxyStateProvider);
            return ProxyRouteState{static_cast<int>(proxy.port), proxy.isStart};
        });

        step(QStringLiteral("root view"));
        program.hotKeys = makeSystemHotKeyBackend();
        Application::Options rootOptions;
        // Only a plain pointer is passed on; the program keeps ownership of the backend.
        rootOptions.hotKeys = program.hotKeys.get();
        rootOptions.welcomePage = [](ScreenServices& screens) { return makeWelcomePage(screens, appController()); };
        rootOptions.homePage = [](ScreenServices& screens) { return makeHomePage(screens, appController()); };
        auto* root = new Application(*program.container, *program.desktop, appController(), rootOptions);
        // The window takes ownership of the root view here, which is why it is created with a
        // plain new.
        program.window.setCentralWidget(root);
        if (observer.rootCreated)
            observer.rootCreated(*root);
    } catch (...) {
        // Catching everything keeps a failed start from leaving the coroutine as an exception. It
        // also covers a throw from the observer's stepStarted or rootCreated.
        const QString error = describe(std::current_exception());
        commonPrint().log(QStringLiteral("start-up failed: ") + error, LogLevel::error);
        auto* page = new InitErrorScreen(error, steps.join(QStringLiteral("\n")));
        program.window.setCentralWidget(page);
        // The failure may have come before anything made the window visible, so it is shown
        // explicitly.
        program.window.show();
        if (observer.startFailed)
            observer.startFailed(*page);
    }
}

} // namespace

int runProgram(StartObserver observer) {
    QCoreApplication::setApplicationName(QStringLiteral("Velyn"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(build::version));
    QApplication::setWindowIcon(loadAssetIcon(QString::fromLatin1(appIconAssetPath)));
    // The window only hides on close; the program ends through its exit sequence.
    QApplication::setQuitOnLastWindowClosed(false);
    installThemeOnApplication();

    Program program;
    // The coroutine runs up to its first real suspension inside this call; whatever remains is
    // resumed by the event loop started on the next line.
    runDetached(runApp(program, std::move(observer)), QStringLiteral("start-up"));
    const int code = QApplication::exec();
    // The root view goes first (its exit request finds the exit done), then the services it used.
    delete program.window.takeCentralWidget();
    return code;
}

int runApplication(int argc, char** argv, StartObserver observer) {
    // The application object is declared before the program's widgets exist and outlives them, as
    // Qt requires of widgets.
    QApplication app(argc, argv);
    return runProgram(std::move(observer));
}

} // namespace velyn
