/*
 * Sets up the main window and carries out show, hide and close through the platform layer. init()
 * starts the show-request watcher, whose callback runs show(), and then applies the window
 * settings and geometry. show() resumes rendering and hide() pauses it, each before the window
 * itself changes.
 */
#include "desktop/window.h"

#include "common/print.h"

#include <cstdlib>

namespace velyn {

Window::Window(WindowPlatform& platform, Options options)
    : m_platform(platform)
    , m_options(std::move(options)) {
    // std::exit does not return, so with this default close() ends the process before its
    // co_return.
    if (!m_options.exitProcess)
        m_options.exitProcess = [](int code) { std::exit(code); };
}

Window::~Window() = default;

QSize Window::sizeFor(QSize stored) {
    // One bad side discards both: a stored 900 x 0 gives 680 x 580, not 900 x 580.
    return stored.width() > 0 && stored.height() > 0 ? stored : defaultSize;
}

QCoro::Task<void> Window::init(int macOsMajorVersion, QSize storedSize) {
    m_watcher = std::make_unique<ShowRequestWatcher>(
        m_options.showRequestFilePath,
        [this] {
            // Nobody waits for a show answer; a failure is logged by the task sink.
            [](Window* window) -> QCoro::Task<void> {
                // The window is a parameter because parameters are copied into the coroutine
                // frame; a capture would be lost with the temporary lambda while the coroutine
                // might still be waiting.
                try {
                    co_await window->show();
                } catch (...) {
                    reportUnhandledError(QStringLiteral("show request"), std::current_exception());
                }
            }(this);
        },
        m_options.showRequestInterval);
    m_watcher->start();

    if (macOsMajorVersion > 10)
        m_platform.hideTitleBarKeepButtons();
    m_platform.setMaximizable(false);
    m_platform.prepareGeometry(sizeFor(storedSize), minimumSize);
    m_platform.setPreventClose(true);
    co_return;
}

QCoro::Task<void> Window::init(int macOsMajorVersion, const WindowProps& props) {
    // This overload is no coroutine: it takes the size out at once, so the returned task keeps no
    // reference to props.
    return init(macOsMajorVersion, props.size().toSize());
}

QCoro::Task<void> Window::show() {
    if (m_options.render.resume)
        m_options.render.resume();
    m_platform.show();
    m_platform.focus();
    m_platform.setShownInDock(true);
    co_return;
}

QCoro::Task<void> Window::hide() {
    if (m_options.render.pause)
        m_options.render.pause();
    m_platform.hide();
    m_platform.setShownInDock(false);
    co_return;
}

QCoro::Task<void> Window::close() {
    m_platform.close();
    m_options.exitProcess(0);
    co_return;
}

QCoro::Task<bool> Window::isVisible() {
    // Asked once, so the logged value and the returned one agree.
    const bool visible = m_platform.isVisible();
    commonPrint().log(QStringLiteral("window visible check: ") +
                      (visible ? QStringLiteral("true") : QStringLiteral("false")));
    co_return visible;
}

} // namespace velyn
