/*
 * Lays out a heading row whose icon is painted by the header itself instead of being a child
 * widget. The layout keeps blank room at the left, and paintEvent draws into it using the same
 * size constant and the layout's margins, so the two must change together. applyTheme restyles the
 * title and requests a repaint, which gives the icon the same colour.
 */
#include "widgets/cards/info_header.h"

#include "theme/theme_manager.h"
#include "widgets/cards/tooltip_text.h"

#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace velyn {
namespace {

constexpr int kHeaderIconSize = 20;
constexpr int kHeaderGap = 8;

} // namespace

// `m_info` is declared before `m_title`, so the title reads its label from the member after `info`
// has been moved into it.
InfoHeader::InfoHeader(Info info, QList<QWidget*> actions, QMarginsF padding, QWidget* parent)
    : QWidget(parent)
    , m_info(std::move(info))
    , m_title(new TooltipText(m_info.label, {}, this)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding.toMargins());
    row->setSpacing(0);
    // The icon is painted into this room, which keeps its size while the title shrinks.
    row->addSpacing(kHeaderIconSize + kHeaderGap);
    // Keeps the row at least as tall as the icon, even beside a shorter title.
    row->addStrut(kHeaderIconSize);
    // The title may shrink below its hint but not grow past it; spare width goes to the stretch.
    m_title->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    row->addSpacing(kHeaderGap);
    row->addStretch(1);
    for (QWidget* action : actions)
        row->addWidget(action, 0, Qt::AlignVCenter);
    applyTheme();
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, &InfoHeader::applyTheme);
}

void InfoHeader::applyTheme() {
    const TavoTheme& theme = currentTheme();
    TextStyle style = theme.textTheme.titleSmall;
    style.color = theme.scheme.onSurfaceVariant;
    m_title->setStyle(style);
    update();
}

void InfoHeader::paintEvent(QPaintEvent*) {
    // Calling an empty std::function throws. The room for the icon stays reserved all the same.
    if (!m_info.icon)
        return;
    const QRect content = contentsRect().marginsRemoved(layout()->contentsMargins());
    const QRectF box(content.left(), content.top() + (content.height() - kHeaderIconSize) / 2.0,
                     kHeaderIconSize, kHeaderIconSize);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_info.icon(painter, box, currentTheme().scheme.onSurfaceVariant);
}

} // namespace velyn

#include "moc_info_header.cpp"
