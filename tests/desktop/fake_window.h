/*
 * Stands in for the real window: requests are noted as text in the order they arrive, while size,
 * visibility and the maximized state are kept so that the getters answer consistently. Tests read
 * the public fields directly and use resizeTo() to play a resize by the user.
 */
#pragma once

#include "desktop/window.h"

#include <QList>
#include <QStringList>

namespace velyn::test {

// Records what the program asks of the window-control layer.
class FakeWindowPlatform final : public WindowPlatform {
public:
    void hideTitleBarKeepButtons() override { calls << QStringLiteral("hideTitleBar"); }
    void setMaximizable(bool maximizable) override {
        // The flag is written as a number, so true gives "maximizable=1" and false
        // "maximizable=0".
        calls << QStringLiteral("maximizable=%1").arg(maximizable);
    }
    void prepareGeometry(QSize size, QSize minimumSize) override {
        calls << QStringLiteral("geometry");
        m_size = size;
        this->minimumSize = minimumSize;
    }
    void setPreventClose(bool prevent) override { calls << QStringLiteral("preventClose=%1").arg(prevent); }
    void show() override {
        calls << QStringLiteral("show");
        visible = true;
    }
    void focus() override { calls << QStringLiteral("focus"); }
    void hide() override {
        calls << QStringLiteral("hide");
        visible = false;
    }
    // Closing is noted but leaves the visible flag as it was.
    void close() override { calls << QStringLiteral("close"); }
    bool isVisible() const override { return visible; }
    void setShownInDock(bool shown) override { calls << QStringLiteral("dock=%1").arg(shown); }
    QSize size() const override { return m_size; }
    bool isMaximized() const override { return maximized; }
    // Changes the state without an entry in calls, so tests check the maximized flag instead.
    void maximize() override { maximized = true; }
    void unmaximize() override { maximized = false; }
    void startDragging() override { calls << QStringLiteral("drag"); }
    void addListener(WindowEventListener* listener) override { listeners << listener; }
    void removeListener(WindowEventListener* listener) override { listeners.removeAll(listener); }

    // The new size is stored first, so a listener that asks for size() in its callback gets it.
    // Listeners must not be added or removed during the loop.
    void resizeTo(QSize size) {
        m_size = size;
        for (auto* l : listeners)
            l->onWindowResized();
    }

    QStringList calls;
    bool visible = false;
    bool maximized = false;
    QSize minimumSize;
    QList<WindowEventListener*> listeners;

private:
    QSize m_size;
};

} // namespace velyn::test
