#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace velyn {

// Command+W in the program's window closes it the way its close button does. Qt reports the Command key
// of macOS as the Control modifier, so the combination is Control+W in Qt's terms there (and Control+W
// on other systems); the key with any other modifier does nothing.
//
// It acts on the key events of every widget in the window that holds `scope` (whichever has the keyboard
// focus), not only those sent to the window itself; it is not a global hotkey. It goes with `scope`.
class CloseShortcut final : public QObject {
    Q_OBJECT
public:
    CloseShortcut(QWidget* scope, std::function<void()> onClose);
    ~CloseShortcut() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_scope;
    std::function<void()> m_onClose;
};

} // namespace velyn
