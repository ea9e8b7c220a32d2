#pragma once

#include "models/values.h"
#include "widgets/common_dialog.h"

#include <QPlainTextEdit>

#include <functional>
#include <optional>
#include <utility>

class QLabel;

namespace velyn {

using TextValidator = std::function<std::optional<QString>(const QString&)>;

// An outlined text field of up to `maxLines` lines (the theme's text input: filled, radius 12, a thin
// outlineVariant border that turns primary and thicker with focus) with an optional label above, suffix
// text at its end and a check whose message shows under it. It grows with its wrapped text up to its lines
// and scrolls past them with the program's scroll bar. It checks from the first edit by the user on; Enter
// submits.
class OutlinedField final : public QWidget {
    Q_OBJECT
public:
    OutlinedField(const QString& label, const QString& text, int maxLines, const QString& suffix = {},
                  TextValidator validator = {}, QWidget* parent = nullptr);

    QString text() const;
    QPlainTextEdit* editor() const { return m_editor; }
    // The check's message now shown, or none.
    std::optional<QString> errorText() const { return m_error; }
    // Runs the check and shows its message; true when the text passes.
    bool validate();
    // The lines the field is high now: the text's, wrapped at the field's width, up to its maximum.
    int shownLines() const;

signals:
    void submitted();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitHeight();
    QRect frameRect() const;

    QPlainTextEdit* m_editor = nullptr;
    QLabel* m_label = nullptr;
    QLabel* m_suffix = nullptr;
    QLabel* m_errorLabel = nullptr;
    QWidget* m_frame = nullptr;
    TextValidator m_validator;
    std::optional<QString> m_error;
    int m_maxLines;
};

struct InputDialogProps {
    QString title;
    QString value;
    std::optional<QString> suffixText;
    QString resetValue;
    TextValidator validator;
};

// Edits one text: Submit checks it and closes with the text as typed; Reset, offered only when the text on
// opening differs from the default, closes with the default unchecked.
CommonDialog* buildInputDialog(const InputDialogProps& props);
QCoro::Task<std::optional<QString>> showInputDialog(OverlayHost& host, const InputDialogProps& props);

// Edits a value, or a key and a value: each field's own check first, then that it is not empty.
CommonDialog* buildAddDialog(const QString& title, const std::optional<Field>& keyField,
                             const Field& valueField);
// Yields the value text (no key field) or the pair as a std::pair<QString, QString>.
QCoro::Task<std::optional<std::any>> showAddDialog(OverlayHost& host, const QString& title,
                                                   const std::optional<Field>& keyField,
                                                   const Field& valueField);

} // namespace velyn
