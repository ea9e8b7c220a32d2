/*
 * Builds the scrolling column that holds a list's rows and draws the thin lines between them. Rows
 * arrive as a flat list, which generateSection can interleave with dividers before
 * generateListView stacks it in order. A divider reads its colour while painting, so a theme
 * change needs no more than a repaint.
 */
#include "widgets/list/list_view.h"

#include "theme/theme_manager.h"
#include "widgets/list/list_style.h"
#include "widgets/scroll.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velyn {

ListDivider::ListDivider(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("divider"));
    setFixedHeight(ListViewStyle::dividerHeight);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, qOverload<>(&QWidget::update));
}

void ListDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(currentTheme().scheme.outlineVariant, ListViewStyle::dividerThickness));
    // With a height of 1, y is 0.5 and the 0.7 stroke covers 0.15 to 0.85, inside one row of
    // logical pixels.
    const qreal y = height() / 2.0;
    painter.drawLine(QPointF(0, y), QPointF(width(), y));
}

QScrollArea* generateListView(const QList<QWidget*>& items, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CommonScrollBar::install(*area);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("listContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, ListViewStyle::endSpace);
    column->setSpacing(0);
    for (QWidget* item : items)
        column->addWidget(item);
    // Takes the spare height when the rows are shorter than the viewport, which keeps them
    // together at the top.
    column->addStretch(1);
    area->setWidget(content);
    // The page's colour shows through.
    area->viewport()->setAutoFillBackground(false);
    // Must follow setWidget, which turns this fill on.
    content->setAutoFillBackground(false);
    return area;
}

QList<QWidget*> generateSection(const QList<QWidget*>& items) {
    QList<QWidget*> section;
    // Three items give five widgets: a, line, b, line, c. The new lines have no parent until a
    // layout adopts them.
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            section.append(new ListDivider);
        section.append(items[i]);
    }
    return section;
}

} // namespace velyn

#include "moc_list_view.cpp"
