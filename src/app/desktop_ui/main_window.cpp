/*
 * Carries out window commands on a Qt main window and turns the Qt events that follow into calls
 * on the registered listeners. Commands that show or hide the window also resume or pause
 * painting, as do activation of the program and the pointer entering the window. Two flags decide
 * what a close does: a prevented one is reported to the listeners, while close() gets past that
 * check.
 */
#include "desktop_ui/main_window.h"

#include "assets/asset_images.h"
#include "widgets/motion/render.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QWindow>

namespace velyn {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Velyn"));
    setWindowIcon(loadAssetIcon(QString::fromLatin1(appIconAssetPath)));
    // Painting stops a while after the window is hidden and starts again whenever the user can see it.
    velyn::render().setTarget(this);
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                velyn::render().resume();
        });
    }
}

// Works on a copy of the list, so a listener added during a round is first called at the next
// event, and one removed by another listener is still called in this round.
template <typename Notify> void MainWindow::tell(Notify notify) {
    const QList<WindowEventListener*> listeners = m_listeners; // a listener may remove itself
    for (WindowEventListener* listener : listeners)
        notify(*listener);
}

void MainWindow::hideTitleBarKeepButtons() {
    // A transparent, hidden title bar with the buttons kept is a macOS window style; elsewhere the system
    // title bar stays.
}

void MainWindow::setMaximizable(bool maximizable) {
    setWindowFlag(Qt::WindowMaximizeButtonHint, maximizable);
}

// The special states are cleared first so that the size applies to a normal window. The minimum
// wins over a smaller size: 800x600 with a minimum of 900x600 ends at 900x600.
void MainWindow::prepareGeometry(QSize size, QSize minimumSize) {
    setWindowState(windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
    resize(size);
    setMinimumSize(minimumSize);
}

void MainWindow::setPreventClose(bool prevent) {
    m_preventClose = prevent;
}

void MainWindow::show() {
    velyn::render().resume();
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    QMainWindow::show();
    raise();
    activateWindow();
}

void MainWindow::focus() {
    raise();
    activateWindow();
}

void MainWindow::hide() {
    velyn::render().pause();
    QMainWindow::hide();
}

void MainWindow::close() {
    // Set before the base call, because closeEvent runs inside it and reads the flag.
    m_closing = true;
    QMainWindow::close();
}

bool MainWindow::isVisible() const {
    return QMainWindow::isVisible();
}

void MainWindow::setShownInDock(bool) {
    // Leaving the Dock while hidden is a macOS application policy; other systems show no entry for a
    // hidden window anyway.
}

QSize MainWindow::size() const {
    return QMainWindow::size();
}

bool MainWindow::isMaximized() const {
    return QMainWindow::isMaximized();
}

void MainWindow::maximize() {
    showMaximized();
}

void MainWindow::unmaximize() {
    showNormal();
}

void MainWindow::startDragging() {
    // The handle is null until the native window has been created; the drag request is then
    // dropped.
    if (QWindow* handle = windowHandle())
        handle->startSystemMove();
}

void MainWindow::addListener(WindowEventListener* listener) {
    // A listener added twice is still called once per event. The list holds plain pointers and
    // owns none of them.
    if (!m_listeners.contains(listener))
        m_listeners.append(listener);
}

void MainWindow::removeListener(WindowEventListener* listener) {
    m_listeners.removeAll(listener);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (m_preventClose && !m_closing) {
        event->ignore();
        tell([](WindowEventListener& l) { l.onWindowCloseRequested(); });
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // This event also comes when the window loses activation, hence the second test.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        tell([](WindowEventListener& l) { l.onWindowFocus(); });
    } else if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        // Comparing old and new states singles out minimizing: normal to maximized tells nothing,
        // minimized to maximized counts as a restore.
        const bool wasMinimized = change->oldState() & Qt::WindowMinimized;
        if (isMinimized() && !wasMinimized) {
            tell([](WindowEventListener& l) { l.onWindowMinimize(); });
        } else if (!isMinimized() && wasMinimized) {
            tell([](WindowEventListener& l) { l.onWindowRestore(); });
        }
    }
}

void MainWindow::enterEvent(QEnterEvent* event) {
    QMainWindow::enterEvent(event);
    velyn::render().resume();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    tell([](WindowEventListener& l) { l.onWindowResized(); });
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    tell([](WindowEventListener& l) { l.onWindowMoved(); });
}

} // namespace velyn

#include "moc_main_window.cpp"
