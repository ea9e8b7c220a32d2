/*
 * Builds the text-entry dialogs from OutlinedField, an editor that sizes itself to its wrapped
 * lines and runs a validator on each edit. A submit closure validates again and, only when that
 * passes, closes the dialog with the text. The build functions assemble the widgets and wire the
 * closures; the show functions put the result on the host and hand back a task that yields what
 * the dialog was closed with, if anything.
 */
#include "widgets/input_dialog.h"

#include "l10n/app_localizations.h"
#include "theme/component_style.h"
#include "theme/input_frame.h"
#include "theme/tavo_style.h"
#include "theme/theme_manager.h"
#include "widgets/overlay_button.h"
#include "widgets/scroll.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTextBlock>
#include <QVBoxLayout>

#include <cmath>

namespace velyn {

namespace {

// The frame is the theme's text input (radius, borders, padding from the component style); the label sits
// above it.
struct FieldStyle {
    static constexpr int labelGap = 4;
};

struct FormStyle {
    static constexpr int inputLines = 5;
    static constexpr int addLines = 3;
    static constexpr int fieldGap = 16;
    static constexpr int resetGap = 4;
};

// QLabel draws its text in the WindowText role. The palette is a copy, so it must be set back to
// take effect.
void setTextColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QLabel* plainLabel(const QString& text, const TextStyle& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Markup characters in a label, suffix or validator message show as written instead of being
    // read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font(ThemeManager::instance().textScale()));
    return label;
}

} // namespace

// ---- OutlinedField ----------------------------------------------------------------------------------------

OutlinedField::OutlinedField(const QString& label, const QString& text, int maxLines, const QString& suffix,
                             TextValidator validator, QWidget* parent)
    : QWidget(parent)
    , m_validator(std::move(validator))
    , m_maxLines(maxLines) {
    const TavoTheme& theme = currentTheme();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(FieldStyle::labelGap);
    // An empty label adds no widget, so no gap is left above the frame; m_label then stays null.
    if (!label.isEmpty()) {
        m_label = plainLabel(label, theme.textTheme.bodySmall, this);
        setTextColour(m_label, theme.scheme.onSurfaceVariant);
        layout->addWidget(m_label);
    }

    // This widget holds only the padding and the row. The border is painted by the field itself,
    // at this widget's geometry.
    m_frame = new QWidget(this);
    auto* row = new QHBoxLayout(m_frame);
    const ComponentStyle::Input& input = componentStyle().input;
    row->setContentsMargins(input.horizontalPadding, input.verticalPadding, input.horizontalPadding,
                            input.verticalPadding);
    m_editor = new QPlainTextEdit(m_frame);
    // The text box is read by the field's label.
    m_editor->setAccessibleName(label);
    // One value a field: Tab moves on to the next control, as in a line editor.
    m_editor->setTabChangesFocus(true);
    m_editor->setProperty(TavoStyle::bareEditorProperty, true);
    m_editor->setFrameShape(QFrame::NoFrame);
    // Set before textChanged is connected below, so the opening text is not checked and the field
    // starts without an error message.
    m_editor->setPlainText(text);
    m_editor->setFont(theme.textTheme.bodyLarge.font(ThemeManager::instance().textScale()));
    // fitHeight counts lines only, so a document margin would take space it does not reckon with.
    m_editor->document()->setDocumentMargin(0);
    // Addresses and keys have no blanks to break at: they wrap anywhere rather than run out of the field.
    m_editor->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    CommonScrollBar::install(*m_editor);
    // With the transparent Base below, this lets the frame painted by the field show through
    // behind the text.
    m_editor->viewport()->setAutoFillBackground(false);
    // The filter catches Enter, focus changes and resizes, which reach the editor and not this
    // widget.
    m_editor->installEventFilter(this);
    QPalette editorPalette = m_editor->palette();
    editorPalette.setColor(QPalette::Text, theme.scheme.onSurface);
    editorPalette.setColor(QPalette::Base, Qt::transparent);
    m_editor->setPalette(editorPalette);
    row->addWidget(m_editor, 1);
    if (!suffix.isEmpty()) {
        m_suffix = plainLabel(suffix, theme.textTheme.bodyLarge, m_frame);
        setTextColour(m_suffix, theme.scheme.onSurfaceVariant);
        // Kept level with the first line when the editor grows to several.
        row->addWidget(m_suffix, 0, Qt::AlignTop);
    }
    layout->addWidget(m_frame);

    m_errorLabel = plainLabel(QString(), theme.textTheme.bodySmall, this);
    m_errorLabel->setWordWrap(true);
    setTextColour(m_errorLabel, theme.scheme.error);
    // A hidden widget takes no room in the layout, so the field gets taller only while a message
    // shows.
    m_errorLabel->hide();
    layout->addWidget(m_errorLabel);

    connect(m_editor, &QPlainTextEdit::textChanged, this, &OutlinedField::validate);
    // The document knows its lines only once laid out at the editor's width, which comes with the
    // dialog's layout: the field grows (up to its lines) whenever that count changes.
    connect(m_editor->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &OutlinedField::fitHeight);
    fitHeight();
}

QString OutlinedField::text() const {
    return m_editor->toPlainText();
}

bool OutlinedField::validate() {
    // Without a validator any text passes. What counts as an error is that a message is present,
    // not what it says: an empty message still fails the check.
    m_error = m_validator ? m_validator(text()) : std::nullopt;
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    // The frame's look depends on m_error, and changing the label does not repaint this widget.
    update();
    return !m_error;
}

int OutlinedField::shownLines() const {
    // The plain-text layout counts its size in lines, wrapped ones included.
    return std::clamp(int(std::ceil(m_editor->document()->size().height())), 1, m_maxLines);
}

void OutlinedField::fitHeight() {
    // Three lines at a line spacing of 20 make a height of 62. Past m_maxLines the height stays
    // and the editor scrolls.
    m_editor->setFixedHeight(shownLines() * m_editor->fontMetrics().lineSpacing() + 2);
}

bool OutlinedField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_editor) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Shift with Enter falls through to the editor and breaks the line. Without Shift,
            // returning true keeps the key from the editor, so submitting adds no line break to
            // the text.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                !(key->modifiers() & Qt::ShiftModifier)) {
                emit submitted();
                return true;
            }
        } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            // The editor has the focus but this widget paints the border that shows it, so it must
            // repaint itself.
            update();
        } else if (event->type() == QEvent::Resize) {
            // The editor lays its lines out again at the new width after this filter: fit once it has.
            QMetaObject::invokeMethod(this, &OutlinedField::fitHeight, Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

QRect OutlinedField::frameRect() const {
    // The frame is a direct child, so its geometry is already in the coordinates paintEvent draws
    // in.
    return m_frame->geometry();
}

void OutlinedField::paintEvent(QPaintEvent*) {
    // A parent paints before its children, so the frame lies under the editor and the suffix.
    QPainter painter(this);
    paintInputFrame(painter, frameRect(), {.focused = m_editor->hasFocus(), .error = m_error.has_value()});
}

// ---- InputDialog ------------------------------------------------------------------------------------------

CommonDialog* buildInputDialog(const InputDialogProps& props) {
    const AppLocalizations& texts = appLocalizations();
    auto* field = new OutlinedField(QString(), props.value, FormStyle::inputLines,
                                    props.suffixText.value_or(QString()), props.validator);
    // Enter and the Submit button share this closure. Both connections have the field as their
    // context object, so they end with it and the captured pointer is not used afterwards.
    const auto submit = [field] {
        if (field->validate())
            closeWith(field, field->text());
    };
    QObject::connect(field, &OutlinedField::submitted, field, submit);

    QList<QWidget*> actions;
    // Decided by the text on opening: typing does not bring the button in or out.
    if (props.value != props.resetValue) {
        auto* reset = new OverlayButton(OverlayButton::Variant::text, texts.reset());
        reset->setObjectName(QStringLiteral("reset"));
        // The default is copied into the closure, because props is a reference that may be gone by
        // the time of the click. It is not run through the validator.
        QObject::connect(reset, &OverlayButton::clicked, reset,
                         [reset, value = props.resetValue] { closeWith(reset, value); });
        actions.append(reset);
        // The actions are a list of widgets, so the space between the two buttons has to be a
        // widget too.
        auto* gap = new QWidget;
        gap->setFixedWidth(FormStyle::resetGap);
        actions.append(gap);
    }
    auto* submitButton = new OverlayButton(OverlayButton::Variant::text, texts.submit());
    submitButton->setObjectName(QStringLiteral("submit"));
    QObject::connect(submitButton, &OverlayButton::clicked, field, submit);
    actions.append(submitButton);

    auto* dialog = new CommonDialog(props.title, field, actions);
    // The field has no label of its own: the dialog's title says what it asks for.
    field->editor()->setAccessibleName(props.title);
    field->editor()->setFocus();
    return dialog;
}

QCoro::Task<std::optional<QString>> showInputDialog(OverlayHost& host, const InputDialogProps& props) {
    CommonDialog* dialog = buildInputDialog(props);
    // Counts on buildInputDialog passing the OutlinedField itself as the dialog's child. Wrapping
    // the field in another widget there would make this cast null.
    auto* field = qobject_cast<OutlinedField*>(dialog->child());
    // A QCoro task runs at once up to its first wait, so props has been read before the caller
    // goes on and need not live until the dialog closes.
    QCoro::Task<std::optional<QString>> result = showCommonDialog<QString>(host, dialog);
    // Comes before the await: after it, the focus would be set only once the dialog had given its
    // result.
    field->editor()->setFocus(Qt::OtherFocusReason);
    co_return co_await std::move(result);
}

// ---- AddDialog --------------------------------------------------------------------------------------------

namespace {

// The caller's check first (also on an empty text), then that the text is not empty.
TextValidator nonEmptyAfter(Operation<std::optional<QString>(const QString&)> own, QString emptyMessage) {
    // The closure owns both parts, since the field keeps it as its validator long after this call.
    // With no check of the caller's, "" gives emptyMessage and "a" passes; a single blank passes
    // too, as nothing is trimmed.
    return [own = std::move(own),
            emptyMessage = std::move(emptyMessage)](const QString& text) -> std::optional<QString> {
        if (own) {
            if (std::optional<QString> message = own(text))
                return message;
        }
        if (text.isEmpty())
            return emptyMessage;
        return std::nullopt;
    };
}

} // namespace

CommonDialog* buildAddDialog(const QString& title, const std::optional<Field>& keyField,
                             const Field& valueField) {
    const AppLocalizations& texts = appLocalizations();
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(FormStyle::fieldGap);
    // Stays null in the form without a key; submit tests it to choose both what to check and the
    // type of the result.
    OutlinedField* keyInput = nullptr;
    if (keyField) {
        keyInput = new OutlinedField(keyField->label, keyField->value, FormStyle::addLines, QString(),
                                     nonEmptyAfter(keyField->validator, texts.emptyTip(texts.key())), form);
        keyInput->setObjectName(QStringLiteral("key"));
        layout->addWidget(keyInput);
    }
    auto* valueInput =
        new OutlinedField(valueField.label, valueField.value, FormStyle::addLines, QString(),
                          nonEmptyAfter(valueField.validator, texts.emptyTip(texts.value())), form);
    valueInput->setObjectName(QStringLiteral("value"));
    layout->addWidget(valueInput);

    const auto submit = [keyInput, valueInput] {
        // Both fields show their messages, whichever fails.
        const bool keyOk = !keyInput || keyInput->validate();
        // A statement of its own: joined to the key's check with &&, it would be skipped when the
        // key fails and the value's message would not show.
        const bool valueOk = valueInput->validate();
        if (!keyOk || !valueOk)
            return;
        // The two results have different types, and std::any_cast matches the exact type. A caller
        // that passed a key field must read the pair, and one that did not must read a QString.
        if (keyInput)
            closeWith(valueInput, std::pair<QString, QString>(keyInput->text(), valueInput->text()));
        else
            closeWith(valueInput, valueInput->text());
    };
    QObject::connect(valueInput, &OutlinedField::submitted, valueInput, submit);
    auto* confirm = new OverlayButton(OverlayButton::Variant::text, texts.confirm());
    confirm->setObjectName(QStringLiteral("confirm"));
    QObject::connect(confirm, &OverlayButton::clicked, valueInput, submit);
    return new CommonDialog(title, form, {confirm});
}

QCoro::Task<std::optional<std::any>> showAddDialog(OverlayHost& host, const QString& title,
                                                   const std::optional<Field>& keyField,
                                                   const Field& valueField) {
    // Not a coroutine itself: the dialog is built before this returns, so title and both fields
    // are read while the caller's references still hold.
    return showDialog(host, buildAddDialog(title, keyField, valueField));
}

} // namespace velyn

#include "moc_input_dialog.cpp"
