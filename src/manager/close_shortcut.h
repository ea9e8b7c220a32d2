#pragma once

#include <QObject>

#include <functional>

namespace velyn {

// Command+W in the program's window closes it the way its close button does. Qt reports the Command key
// of macOS as the Control modifier, so the combination is Control+W in Qt's terms there (and Control+W
// on other systems); the key with any other modifier does nothing.
class CloseShortcut final : public QObject {
    Q_OBJECT
public:
    CloseShortcut(QObject* window, std::function<void()> onClose);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_onClose;
};

} // namespace velyn
