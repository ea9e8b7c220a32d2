#pragma once

#include <QWidget>

namespace velyn {

// Keeps the window's back/close action (close button, close hotkey, the home shell's back) from acting while
// it is shown: the controller's back block goes on at the end of the frame in which it first shows, and off
// at the end of the frame in which it goes.
class SystemBackBlock final : public QWidget {
    Q_OBJECT
public:
    explicit SystemBackBlock(QWidget* child, QWidget* parent = nullptr);
    ~SystemBackBlock() override;

    QWidget* child() const { return m_child; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_child;
    bool m_blocked = false;
};

} // namespace velyn
