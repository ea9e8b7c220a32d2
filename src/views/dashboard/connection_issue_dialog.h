#pragma once

#include <QAbstractButton>
#include <QWidget>

namespace velyn {

// The connect button's failure dialog: a warning title, what to try, and two actions. It closes with
// `disconnectChoice` or `anotherNodeChoice` (a QString), or is dismissed by a tap outside.
class ConnectionIssueDialog final : public QWidget {
    Q_OBJECT
public:
    static const QString disconnectChoice;  // "disconnect"
    static const QString anotherNodeChoice; // "anotherNode"

    explicit ConnectionIssueDialog(QWidget* parent = nullptr);

    QAbstractButton* disconnectButton() const { return m_disconnect; }
    QAbstractButton* anotherNodeButton() const { return m_anotherNode; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QAbstractButton* m_disconnect;
    QAbstractButton* m_anotherNode;
};

} // namespace velyn
