#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace velyn {

class UiTimer;

// The page the start routine shows instead of the whole program when start-up fails before the root view
// exists: the error and its trace, both selectable, and a button that copies both. It uses
// the toolkit's default look and none of the program's state, managers or translations.
//
// The error and the trace are shown and copied redacted, as every log line is (`CommonPrint::redact`:
// tokens, bearer headers, JSON web tokens, backend hosts and function paths masked): the user is asked to
// send them on, and what is sent must not carry their credentials.
class InitErrorScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMessageMillis = 2000;

    // `error`: the error's text form; `stackTrace`: its trace (here the start-up steps that were passed).
    InitErrorScreen(const QString& error, const QString& stackTrace, QWidget* parent = nullptr);

    // As shown and copied.
    const QString& errorText() const { return m_error; }
    const QString& stackTrace() const { return m_stackTrace; }
    // "=== ERROR ===\n" + error + "\n\n=== STACK TRACE ===\n" + trace.
    QString report() const;

    QPushButton* copyButton() const { return m_copy; }
    // The short message after copying, while it shows; empty otherwise.
    QString shownMessage() const;

    // `_copyToClipboard`.
    void copyToClipboard();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeFloating();

    QString m_error;
    QString m_stackTrace;
    QPushButton* m_copy;
    QLabel* m_message;
    UiTimer* m_messageTimer;
};

} // namespace velyn
