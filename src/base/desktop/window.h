#pragma once

#include "desktop/single_instance.h"
#include "models/config.h"

#include <QCoroTask>
#include <QSize>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace velyn {

// What happens to the main window, as the window-control layer reports it.
class WindowEventListener {
public:
    virtual ~WindowEventListener() = default;
    virtual void onWindowCloseRequested() {}
    virtual void onWindowFocus() {}
    virtual void onWindowRestore() {}
    virtual void onWindowMinimize() {}
    virtual void onWindowResized() {}
    virtual void onWindowMoved() {}
};

// The window-control layer: the one main window of the program as the operating system sees it. The real
// one drives a Qt main window; tests use a fake.
class WindowPlatform {
public:
    virtual ~WindowPlatform() = default;

    // Hides the system title bar and keeps the window's buttons.
    virtual void hideTitleBarKeepButtons() = 0;
    virtual void setMaximizable(bool maximizable) = 0;
    // Leaves full screen, un-maximises and restores where needed, then applies the size and the minimum
    // size.
    virtual void prepareGeometry(QSize size, QSize minimumSize) = 0;
    // While on, closing raises a close request instead of closing.
    virtual void setPreventClose(bool prevent) = 0;

    // Shows the window active, restoring it first when minimised.
    virtual void show() = 0;
    virtual void focus() = 0;
    virtual void hide() = 0;
    virtual void close() = 0;
    virtual bool isVisible() const = 0;
    // Keeps the program in the Dock (task bar) or takes it out.
    virtual void setShownInDock(bool shown) = 0;

    virtual QSize size() const = 0;
    virtual bool isMaximized() const = 0;
    virtual void maximize() = 0;
    virtual void unmaximize() = 0;
    virtual void startDragging() = 0;

    virtual void addListener(WindowEventListener* listener) = 0;
    virtual void removeListener(WindowEventListener* listener) = 0;
};

// Rendering is paused while the window is hidden; the render layer plugs in here.
struct RenderHooks {
    std::function<void()> pause;
    std::function<void()> resume;
};

// The program's side of the main window: set-up at start, show, hide, close and the watch for show
// requests of later starts.
class Window {
public:
    static constexpr QSize defaultSize{680, 580};
    static constexpr QSize minimumSize{380, 400};

    struct Options {
        QString showRequestFilePath;
        std::chrono::milliseconds showRequestInterval = std::chrono::seconds(1);
        RenderHooks render;
        // Ends the process; tests replace it.
        std::function<void(int)> exitProcess;
    };

    Window(WindowPlatform& platform, Options options);
    ~Window();

    // Starts the show-request watch and sets the window up with the stored size (the single-instance lock
    // has been taken by the start-up before anything else). The window is not shown here.
    QCoro::Task<void> init(int macOsMajorVersion, QSize storedSize);
    // The same with the stored window geometry; its top and left are not used.
    QCoro::Task<void> init(int macOsMajorVersion, const WindowProps& props);

    QCoro::Task<void> show();
    QCoro::Task<void> hide();
    // Closes the window and ends the process with code 0.
    QCoro::Task<void> close();
    QCoro::Task<bool> isVisible();

    WindowPlatform& platform() { return m_platform; }

    // The stored size when both sides are positive, else the default size.
    static QSize sizeFor(QSize stored);

private:
    WindowPlatform& m_platform;
    Options m_options;
    std::unique_ptr<ShowRequestWatcher> m_watcher;
};

} // namespace velyn
