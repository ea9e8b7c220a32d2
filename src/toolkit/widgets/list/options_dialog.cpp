/*
 * Shows a list of options as radio rows and closes the dialog around it with the one picked. The
 * rows and their group work with plain indices; a tap on a row or a change in the group ends in
 * closeWithIndex, which asks the caller's function for the real value. The first show also
 * schedules a scroll to the current row.
 */
#include "widgets/list/options_dialog.h"

#include "widgets/list/delegates.h"
#include "widgets/list/list_style.h"

#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace velyn {

OptionsDialog::OptionsDialog(const QStringList& labels, std::optional<int> current,
                             std::function<std::any(int)> optionAt, QWidget* parent)
    : QWidget(parent)
    , m_optionAt(std::move(optionAt))
    , m_current(current) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The radios stand for indices; the dialog turns the chosen one into its option when it closes.
    m_group = new RadioGroup(
        current ? RadioGroup::Value(*current) : RadioGroup::Value(),
        [this](const RadioGroup::Value& value) {
            // An empty value comes from tapping the selected radio again and closes with no
            // choice. The cast throws for a type other than int, so the row delegates below have
            // to carry int values too.
            closeWithIndex(value ? std::optional<int>(std::any_cast<int>(*value)) : std::nullopt);
        },
        this);
    layout->addWidget(m_group);
    for (int i = 0; i < labels.size(); ++i) {
        ListItem::Options row;
        row.title = ListItem::titleText(labels[i]);
        row.padding = OptionsDialogStyle::rowPadding;
        row.horizontalTitleGap = OptionsDialogStyle::titleGap;
        row.minVerticalPadding = OptionsDialogStyle::minVerticalPadding;
        // This action closes with i directly instead of going through the group, whose toggle
        // would clear the choice for the current row.
        auto* item = new ListItem(
            row, std::make_shared<const RadioDelegate<int>>(i, [this, i] { closeWithIndex(i); }));
        m_group->column()->addWidget(item);
        m_rows.append(item);
    }
}

CommonDialog* frameOptionsDialog(const QString& title, OptionsDialog* content) {
    auto* dialog = new CommonDialog(title, content, {}, OptionsDialogStyle::contentPadding);
    // The options are one set of choices, read under the dialog's title.
    content->group()->nameBy(dialog->titleLabel());
    return dialog;
}

void OptionsDialog::closeWithIndex(std::optional<int> index) {
    closeWith(this, index ? std::optional<std::any>(m_optionAt(*index)) : std::nullopt);
}

void OptionsDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget can be shown again after being hidden; later shows leave the user's scroll position
    // alone.
    if (m_revealed)
        return;
    m_revealed = true;
    // After the first frame: the dialog has its size and the list its layout by then.
    QTimer::singleShot(0, this, &OptionsDialog::revealCurrent);
}

// Does nothing without a current option, or with an index outside the rows, for which row() gives
// null.
void OptionsDialog::revealCurrent() {
    ListItem* current = m_current ? row(*m_current) : nullptr;
    if (!current)
        return;
    // The scroll area belongs to whatever frames this content, so it is looked for among the
    // ancestors, nearest first. Zero margins scroll no further than needed to show the row.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* box = qobject_cast<QScrollArea*>(w)) {
            box->ensureWidgetVisible(current, 0, 0);
            return;
        }
    }
}

} // namespace velyn

#include "moc_options_dialog.cpp"
