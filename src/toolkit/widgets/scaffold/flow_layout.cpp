/*
 * Wraps items into rows through one routine, arrange, which either only measures the height a
 * width needs or also places the items, so both answers come from the same row breaks. The layout
 * owns its items until takeAt hands one over, and the destructor deletes those still held.
 */
#include "widgets/scaffold/flow_layout.h"

#include <QWidget>

#include <algorithm>
#include <utility>

namespace velyn {

FlowLayout::FlowLayout(int horizontalSpacing, int verticalSpacing, QWidget* parent)
    : QLayout(parent)
    , m_horizontalSpacing(horizontalSpacing)
    , m_verticalSpacing(verticalSpacing) {}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

// Only wide enough for the widest item, so the layout may be squeezed to one item per row; the
// height really needed comes from heightForWidth.
QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const {
    return minimumSize();
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    // The row being filled, placed once it is complete (a row to the right needs its whole width).
    QList<std::pair<QLayoutItem*, QRect>> row;
    auto placeRow = [&] {
        // The slack right of the last box: with area.right() at 99 and the box ending at 79, the
        // row moves by 20. A row wider than the area gives a negative slack, which placing clamps
        // to 0 so that its start stays visible.
        const int shift = m_right && !row.isEmpty() ? area.right() - row.last().second.right() : 0;
        if (place)
            for (const auto& [item, box] : row)
                item->setGeometry(box.translated(std::max(0, shift), 0));
        row.clear();
    };
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // QRect::right() is one less than x plus width, hence the + 1: in 100 pixels with gaps of
        // 8, two 46-pixel items just fit (54 + 46 = 100). The first test keeps an item wider than
        // the area from leaving an empty row before it.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            placeRow();
            x = area.x();
            y += rowHeight + m_verticalSpacing;
            rowHeight = 0;
        }
        row.append({item, QRect(QPoint(x, y), hint)});
        x += hint.width() + m_horizontalSpacing;
        rowHeight = std::max(rowHeight, hint.height());
    }
    placeRow();
    // y already includes the top margin, so only the bottom one is added: margins of 16 around one
    // 32-pixel row give 64.
    return y + rowHeight - rect.y() + contentsMargins().bottom();
}

} // namespace velyn
