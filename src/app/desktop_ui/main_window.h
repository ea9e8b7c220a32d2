#pragma once

#include "desktop/window.h"

#include <QList>
#include <QMainWindow>

namespace velyn {

// The program's one main window and the window-control layer over it. Closing is intercepted while
// asked: the close button then raises a close request, and only close() really closes.
class MainWindow final : public QMainWindow, public WindowPlatform {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    void hideTitleBarKeepButtons() override;
    void setMaximizable(bool maximizable) override;
    void prepareGeometry(QSize size, QSize minimumSize) override;
    void setPreventClose(bool prevent) override;
    void show() override;
    void focus() override;
    void hide() override;
    void close() override;
    bool isVisible() const override;
    void setShownInDock(bool shown) override;
    QSize size() const override;
    bool isMaximized() const override;
    void maximize() override;
    void unmaximize() override;
    void startDragging() override;
    void addListener(WindowEventListener* listener) override;
    void removeListener(WindowEventListener* listener) override;

    bool preventsClose() const { return m_preventClose; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    template <typename Notify> void tell(Notify notify);

    QList<WindowEventListener*> m_listeners;
    bool m_preventClose = false;
    bool m_closing = false;
};

} // namespace velyn
