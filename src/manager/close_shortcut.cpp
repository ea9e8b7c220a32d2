/*
 * Filters a window's key events so that Control+W runs the close callback once per press, however
 * long the key is held.
 */
#include "manager/close_shortcut.h"

#include <QKeyEvent>

namespace velyn {

CloseShortcut::CloseShortcut(QObject* window, std::function<void()> onClose)
    : QObject(window)
    , m_onClose(std::move(onClose)) {
    window->installEventFilter(this);
}

bool CloseShortcut::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_W && modifiers == Qt::ControlModifier) {
            if (event->type() == QEvent::KeyPress && !key->isAutoRepeat() && m_onClose)
                m_onClose();
            // Accepting the ShortcutOverride makes Qt deliver the combination as a KeyPress
            // instead of triggering a shortcut; that KeyPress is then consumed here.
            event->accept();
            return event->type() == QEvent::KeyPress;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velyn
