/*
 * Edits one address in a small form and closes the dialog with the resulting string. The builder
 * creates the form first, because the form decides whether a Reset button is made, and then
 * connects the buttons to the form's two handlers. The form stores nothing and refuses only an
 * empty text; further checks are left to whoever receives the result.
 */
#include "resources/geo_url_dialog.h"

#include "l10n/app_localizations.h"
#include "widgets/common_dialog.h"
#include "widgets/input_dialog.h"
#include "widgets/overlay_button.h"
#include "widgets/overlay_host.h"

#include <QKeyEvent>
#include <QTextOption>
#include <QVBoxLayout>

namespace velyn {

namespace {
constexpr int kResetGap = 4;
} // namespace

UpdateGeoUrlFormDialog::UpdateGeoUrlFormDialog(const QString& url, std::optional<QString> defaultUrl,
                                               QWidget* parent)
    : QWidget(parent)
    , m_field(new OutlinedField(QString(), url, kMaxLines, QString(), {}, this))
    , m_defaultUrl(std::move(defaultUrl))
    , m_openedWith(url) {
    setObjectName(QStringLiteral("geoUrlDialog"));
    m_field->setObjectName(QStringLiteral("url"));
    // An address has no blanks to break at: it wraps anywhere, growing the field up to its five lines.
    m_field->editor()->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_field);
    // Installed after the field's own filter, so it sees Enter first: here Enter starts a new line.
    m_field->editor()->installEventFilter(this);
}

// Compares with the address on opening, not with the text being typed. Opened with its default,
// the dialog has no Reset even after the text is edited; opened with another address, it has one.
bool UpdateGeoUrlFormDialog::offersReset() const {
    return m_defaultUrl && *m_defaultUrl != m_openedWith;
}

// An empty text leaves the dialog open. Blanks and line breaks count as text and are returned
// untrimmed.
void UpdateGeoUrlFormDialog::handleUpdate() {
    const QString text = m_field->text();
    if (text.isEmpty())
        return;
    closeWith(this, text);
}

// Ignores whatever has been typed; the field is not read.
void UpdateGeoUrlFormDialog::handleReset() {
    if (m_defaultUrl)
        closeWith(this, *m_defaultUrl);
}

bool UpdateGeoUrlFormDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field->editor() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Covers the main and the keypad key, with any modifier held. Returning true keeps the
        // press from the editor and from filters installed earlier, so the line break is inserted
        // once.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            m_field->editor()->insertPlainText(QStringLiteral("\n"));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

CommonDialog* buildGeoUrlDialog(const QString& title, const QString& url,
                                const std::optional<QString>& defaultUrl) {
    const AppLocalizations& l10n = appLocalizations();
    auto* content = new UpdateGeoUrlFormDialog(url, defaultUrl);
    QList<QWidget*> actions;
    if (content->offersReset()) {
        auto* reset = new OverlayButton(OverlayButton::Variant::text, l10n.reset());
        reset->setObjectName(QStringLiteral("reset"));
        QObject::connect(reset, &OverlayButton::clicked, content, &UpdateGeoUrlFormDialog::handleReset);
        actions.append(reset);
        // The gap is added together with Reset, so Submit has no stray space before it when it
        // stands alone.
        auto* gap = new QWidget;
        gap->setFixedWidth(kResetGap);
        actions.append(gap);
    }
    auto* submit = new OverlayButton(OverlayButton::Variant::text, l10n.submit());
    submit->setObjectName(QStringLiteral("submit"));
    QObject::connect(submit, &OverlayButton::clicked, content, &UpdateGeoUrlFormDialog::handleUpdate);
    actions.append(submit);
    auto* dialog = new CommonDialog(title, content, actions);
    // The field has no label of its own: the dialog's title names the resource whose address it holds.
    content->field()->editor()->setAccessibleName(title);
    content->field()->editor()->setFocus();
    return dialog;
}

} // namespace velyn

#include "moc_geo_url_dialog.cpp"
