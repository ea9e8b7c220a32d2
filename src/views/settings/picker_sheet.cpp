/*
 * Shows a list of choices over the current window and turns one tap into an index. show() wraps a
 * new sheet in a bottom sheet layer, pushes it on the overlay host and waits for the layer's
 * result; a click on a row closes the layer with that row's position in the list. The rows paint
 * themselves from their own copy of the row data, so the check mark tells the choice as it stood
 * when the sheet opened and does not move with a tap.
 */
#include "settings/picker_sheet.h"

#include "theme/svg_icon.h"
#include "theme/theme_manager.h"
#include "widgets/accessibility/accessibility.h"
#include "widgets/accessibility/choice_group_box.h"
#include "widgets/overlay_host.h"
#include "widgets/sheets.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace velyn {

PickerSheet::PickerSheet(const QString& heading, QList<Row> rows, QWidget* parent)
    : QWidget(parent)
    , m_rows(std::move(rows)) {
    setObjectName(QStringLiteral("pickerSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 24);
    layout->setSpacing(0);
    layout->addWidget(new SheetHandle(this));
    keepCentredColumn(this);
    QLabel* title = plainLabel(heading, 17, 600, currentTheme().text, this);
    title->setObjectName(QStringLiteral("pickerHeading"));
    markAsTitle(title);
    title->setContentsMargins(8, 4, 8, 12);
    layout->addWidget(title);
    // The rows are one radio group, named by the sheet's heading.
    auto* group = new ChoiceGroupBox(QBoxLayout::TopToBottom, 0, QAccessible::Grouping, title, this);
    group->setObjectName(QStringLiteral("pickerRows"));
    layout->addWidget(group);
    auto* choices = new ChoiceButtons(this);
    for (int i = 0; i < m_rows.size(); ++i) {
        auto* row = new PickerRow(m_rows[i], group);
        choices->addButton(row);
        row->setObjectName(QStringLiteral("pickerRow%1").arg(i));
        // Queued: the click is over before the sheet starts closing.
        connect(
            row, &QAbstractButton::clicked, this, [this, i] { closeWith(this, std::any(i)); },
            Qt::QueuedConnection);
        group->lineup()->addWidget(row);
    }
}

// The task runs at once up to its first co_await, so `context` is needed only until the host is
// found and may go away while the sheet is open. Heading and rows are taken by value.
QCoro::Task<std::optional<int>> PickerSheet::show(QWidget& context, QString heading, QList<Row> rows) {
    OverlayHost* host = OverlayHost::of(&context);
    // With no host nothing is built, and the caller gets the same empty answer as for a dismissed
    // sheet.
    if (!host)
        co_return std::nullopt;
    auto* layer = new BottomSheetLayer(new PickerSheet(heading, std::move(rows)));
    host->push(layer);
    // The type asked for here must stay the one the rows put into std::any, an int.
    QCoro::Task<std::optional<int>> result = resultAs<int>(layer->result());
    co_return co_await std::move(result);
}

PickerRow::PickerRow(PickerSheet::Row row, QWidget* parent)
    : QAbstractButton(parent)
    , m_row(std::move(row)) {
    setText(m_row.label);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the row when the pointer enters or leaves, which the underMouse() test in
    // paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PickerRow::paintEvent(QPaintEvent*) {
    const TavoTheme& theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse()) {
        QColor hover = theme.text;
        hover.setAlphaF(0.05f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(hover);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
    drawIcon(painter, strokeIconOf(m_row.icon), QRectF(12, (height() - 22) / 2.0, 22, 22), theme.text);
    TextStyle style;
    style.size = 15;
    painter.setFont(style.font(ThemeManager::instance().textScale()));
    painter.setPen(theme.text);
    // The label keeps clear of the check mark: in a row 280 wide it runs from 50 to 240, and the
    // mark from 246 to 268.
    painter.drawText(QRectF(50, 0, width() - 90, height()), Qt::AlignLeft | Qt::AlignVCenter, m_row.label);
    if (m_row.checked)
        drawIcon(painter, strokeIconOf(SettingsIcon::check), QRectF(width() - 34, (height() - 22) / 2.0, 22, 22),
                 theme.scheme.primary);
}

} // namespace velyn

#include "moc_picker_sheet.cpp"
