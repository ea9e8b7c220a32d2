#include "desktop_ui/close_shortcut.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace velyn {

CloseShortcut::CloseShortcut(QWidget* scope, std::function<void()> onClose)
    : QObject(scope)
    , m_scope(scope)
    , m_onClose(std::move(onClose)) {
    // Key events go to the focused widget: the whole application is watched, and only events for widgets
    // of the scope's window are taken.
    QCoreApplication::instance()->installEventFilter(this);
}

CloseShortcut::~CloseShortcut() {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool CloseShortcut::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    if (!m_scope || !watched->isWidgetType())
        return false;
    if (static_cast<QWidget*>(watched)->window() != m_scope->window())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() != Qt::Key_W || modifiers != Qt::ControlModifier)
        return false;
    // The override is accepted, so that the key comes as a key press (no widget's own shortcut takes it);
    // the press is consumed.
    event->accept();
    if (event->type() == QEvent::KeyPress) {
        if (!key->isAutoRepeat() && m_onClose)
            m_onClose();
        return true;
    }
    return false;
}

} // namespace velyn

#include "moc_close_shortcut.cpp"
