/*
 * Lays out and paints a scrolling node list: full-width rows first, then the nodes as a grid of
 * tiles. relayout turns the viewport width and the model into m_headerTops, m_gridTop, m_columns
 * and m_tile; contentRect, rowsIn and contentHeight compute from these, so it has to run first
 * whenever the width or the rows change. Those three work in content coordinates, and callers
 * facing the viewport apply verticalOffset. Painting goes from paintEvent through rowsIn and
 * contentRect to the delegate, which picks a painter by row kind.
 */
#include "proxies/node_grid_view.h"

#include "common/delay_display.h"
#include "theme/color_ext.h"
#include "theme/theme_manager.h"
#include "widgets/elided_text.h"
#include "widgets/scroll.h"
#include "widgets/symbol_text.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <cmath>

namespace velyn {

namespace {

using Kind = NodeEntry::Kind;

Kind kindOf(const QModelIndex& index) {
    return static_cast<Kind>(index.data(NodeListModel::KindRole).toInt());
}

int fullRowHeight(Kind kind) {
    switch (kind) {
    case Kind::autoRow:
        return NodeListStyle::autoRowHeight;
    case Kind::notice:
        return NodeListStyle::noticeHeight;
    case Kind::emptyText:
        return NodeListStyle::emptyHeight;
    case Kind::node:
        break;
    }
    return 0;
}

QFont styled(qreal size, int weight) {
    TextStyle style;
    style.size = size;
    style.weight = weight;
    return style.font(ThemeManager::instance().textScale());
}

} // namespace

// The order of the checks decides what wins: a delay of 1 or more is shown even while a test runs,
// and an earlier failure gives way to the spinner. A delay of -1 spins during the test and reads
// as failed outside it; no value and 0 both read as untested.
LatencyPill latencyPill(std::optional<qint64> delay, bool testing) {
    if (delay && *delay >= 1)
        return {QString::number(displayDelayMs(*delay)) + QStringLiteral("ms"), NodeListColors::measured, 0.12,
                false};
    if (testing)
        return {QStringLiteral("检测中"), NodeListColors::blue, 0.1, true};
    if (!delay || *delay == 0)
        return {QStringLiteral("待测速"), NodeListColors::untested, 0.08, false};
    return {QStringLiteral("检测失败"), NodeListColors::untested, 0.1, false};
}

// ---- Delegate
// -----------------------------------------------------------------------------------------------

NodeItemDelegate::NodeItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent) {
    refreshFonts();
}

// The fonts are kept between paints and depend on the text scale, so they have to be built again
// after a theme change.
void NodeItemDelegate::refreshFonts() {
    m_nameFont = styled(13, 400);
    m_nameFontSelected = styled(13, 600);
    m_pillFont = styled(11, 600);
    m_badgeFont = styled(9.5, 700);
    m_titleFont = styled(14, 600);
    m_descFont = styled(12, 400);
    m_noticeFont = styled(12, 400);
    m_emptyFont = styled(14, 400);
    m_boltFont = styled(18, 400);
}

QSize NodeItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const Kind kind = kindOf(index);
    if (kind == Kind::node)
        return {int(NodeListStyle::tileMaxWidth), int(NodeListStyle::tileMaxWidth / NodeListStyle::tileAspect)};
    return {option.rect.width(), fullRowHeight(kind)};
}

void NodeItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QPainter& p = *painter;
    // The painters below leave their pen, brush and font set; save and restore keep these from
    // reaching the next row.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    switch (kindOf(index)) {
    case Kind::node:
        paintTile(p, option, index);
        break;
    case Kind::autoRow:
        paintAutoRow(p, option.rect, index);
        break;
    case Kind::notice:
        paintNotice(p, option.rect, index.data(Qt::DisplayRole).toString());
        break;
    case Kind::emptyText:
        paintEmpty(p, option.rect, index.data(Qt::DisplayRole).toString());
        break;
    }
    p.restore();
}

// updateSpinners repaints exactly this rectangle, so paintTile has to draw the pill inside it. The
// width adds 7 on each side of the text, and a spinner 14 more (10 for the arc, 4 of space): a
// text 30 wide needs 44, or 58 with the spinner.
QRect NodeItemDelegate::pillRect(const QRect& tile, const LatencyPill& pill) const {
    const QFontMetricsF metrics(m_pillFont);
    const qreal spinner = pill.spinner ? 14 : 0;
    const int width = int(std::ceil(metrics.horizontalAdvance(pill.text) + spinner + 14));
    // QRect::right() is the last pixel inside, hence the 1: a tile from 0 to 199 with a padding of
    // 10 gives 190, the first pixel after the pill.
    const int right = tile.right() - NodeListStyle::tilePadding + 1;
    return {right - width, tile.center().y() - NodeListStyle::pillHeight / 2 + 1, width, NodeListStyle::pillHeight};
}

void NodeItemDelegate::paintSpinner(QPainter& p, const QRectF& box, QColor color) const {
    p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // QPainter counts angles in sixteenths of a degree, counterclockwise from three o'clock, so
    // the minus signs turn the arc clockwise. Phase 0 starts it at twelve o'clock; 0.25 gives
    // -1440 + 1440 = 0, three o'clock.
    const int start = -qRound(m_spinPhase * 360.0 * 16.0);
    p.drawArc(box.adjusted(1, 1, -1, -1), start + 90 * 16, -270 * 16);
}

void NodeItemDelegate::paintTile(QPainter& p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const TavoTheme& theme = currentTheme();
    const QRect& r = option.rect;
    const bool current = index.data(NodeListModel::CurrentRole).toBool();
    const QColor blue = QColor::fromRgba(NodeListColors::blue);
    // Inset by half the 1.4 pen, so the outline stays inside the tile's rectangle.
    const QRectF box = QRectF(r).adjusted(0.7, 0.7, -0.7, -0.7);
    if (current) {
        p.setPen(QPen(blue, 1.4));
        p.setBrush(withAlphaF(blue, 0.1));
    } else {
        p.setPen(QPen(withAlphaF(QColor::fromRgba(NodeListColors::grey), 0.45), 1));
        p.setBrush(option.state & QStyle::State_MouseOver ? withAlphaF(theme.text, 0.04)
                                                          : QColor(Qt::transparent));
    }
    p.drawRoundedRect(box, NodeListStyle::tileRadius, NodeListStyle::tileRadius);

    // The pill at the end, then the type badge before it, then the name in what is left.
    const QVariant delayValue = index.data(NodeListModel::DelayRole);
    const std::optional<qint64> delay =
        delayValue.isValid() ? std::optional<qint64>(delayValue.toLongLong()) : std::nullopt;
    const LatencyPill pill = latencyPill(delay, index.data(NodeListModel::TestingRole).toBool());
    const QRect pillBox = pillRect(r, pill);
    const QColor pillColor = QColor::fromRgba(pill.color);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlphaF(pillColor, pill.backgroundOpacity));
    p.drawRoundedRect(QRectF(pillBox), pillBox.height() / 2.0, pillBox.height() / 2.0);
    // These are the 7 a side and the 14 for the spinner that pillRect counted; the two have to
    // change together.
    QRectF pillText = QRectF(pillBox).adjusted(7, 0, -7, 0);
    if (pill.spinner) {
        paintSpinner(p, QRectF(pillText.left(), pillBox.center().y() - 5, 10, 10), pillColor);
        pillText.setLeft(pillText.left() + 14);
    }
    p.setFont(m_pillFont);
    p.setPen(pillColor);
    p.drawText(pillText, Qt::AlignCenter, pill.text);

    int right = pillBox.left() - 6;
    const QString type = index.data(NodeListModel::TypeRole).toString();
    if (index.data(NodeListModel::ShowTypeRole).toBool() && !type.isEmpty()) {
        const QString label = type.toUpper();
        const QFontMetricsF metrics(m_badgeFont);
        // The cap at 26% of the tile leaves room for the name: in a tile 200 wide the badge stops
        // at 52, with 42 for the elided label.
        const int width = int(std::ceil(std::min<qreal>(metrics.horizontalAdvance(label) + 10, r.width() * 0.26)));
        const QRect badge(right - width, r.center().y() - 7, width, 16);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlphaF(theme.muted, 0.16));
        p.drawRoundedRect(QRectF(badge), 4, 4);
        p.setFont(m_badgeFont);
        p.setPen(theme.muted);
        p.drawText(QRectF(badge).adjusted(5, 0, -5, 0), Qt::AlignCenter,
                   metrics.elidedText(label, Qt::ElideRight, badge.width() - 10));
        right = badge.left() - 6;
    }

    const QFont& font = current ? m_nameFontSelected : m_nameFont;
    const qreal nameLeft = r.left() + NodeListStyle::tilePadding;
    const qreal nameWidth = right - nameLeft;
    if (nameWidth <= 4)
        return;
    // Names from the subscription often start with a flag: its letters where no face has it.
    const QStringList lines =
        elidedLines(drawableText(index.data(Qt::DisplayRole).toString(), font), font, nameWidth, 2);
    const QFontMetricsF metrics(font);
    const qreal lineHeight = metrics.height();
    // One or two lines are centred as a block: two lines of 18 in a tile 60 high start 12 below
    // its top.
    qreal y = r.top() + (r.height() - lineHeight * lines.size()) / 2.0;
    p.setFont(font);
    p.setPen(current ? blue : theme.text);
    for (const QString& line : lines) {
        p.drawText(QRectF(nameLeft, y, nameWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

void NodeItemDelegate::paintAutoRow(QPainter& p, const QRect& r, const QModelIndex& index) const {
    const TavoTheme& theme = currentTheme();
    const bool on = index.data(NodeListModel::AutoOnRole).toBool();
    const QColor blue = QColor::fromRgba(NodeListColors::blue);
    const QRectF box = QRectF(r).adjusted(0.6, 0.6, -0.6, -0.6);
    if (on) {
        p.setPen(QPen(blue, 1.2));
        p.setBrush(withAlphaF(blue, 0.1));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlphaF(theme.text, theme.isDark() ? 0.06 : 0.04));
    }
    p.drawRoundedRect(box, 12, 12);

    const int left = r.left() + 14;
    p.setFont(m_boltFont);
    p.setPen(QColor(0xFFD18B2A));
    p.drawText(QRect(left, r.top(), 24, r.height()), Qt::AlignCenter, QStringLiteral("⚡"));

    const int textLeft = left + 34;
    const int textRight = r.right() - (on ? 44 : 14);
    const qreal width = textRight - textLeft;
    const QFontMetricsF titleMetrics(m_titleFont);
    const QFontMetricsF descMetrics(m_descFont);
    // The description is split before anything is drawn, since the centred block's height depends
    // on its line count: a title of 20 and two lines of 16 make 20 + 2 + 32 = 54.
    const QStringList desc = elidedLines(index.data(NodeListModel::DetailRole).toString(), m_descFont, width, 2);
    const qreal height = titleMetrics.height() + 2 + descMetrics.height() * desc.size();
    qreal y = r.top() + (r.height() - height) / 2.0;
    p.setFont(m_titleFont);
    p.setPen(on ? blue : theme.text);
    p.drawText(QRectF(textLeft, y, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               titleMetrics.elidedText(drawableText(index.data(Qt::DisplayRole).toString(), m_titleFont),
                                       Qt::ElideRight, width));
    y += titleMetrics.height() + 2;
    p.setFont(m_descFont);
    p.setPen(theme.muted);
    for (const QString& line : desc) {
        p.drawText(QRectF(textLeft, y, width, descMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += descMetrics.height();
    }

    if (on) {
        // A check mark in a filled circle at the end.
        const QRectF mark(r.right() - 34, r.center().y() - 10, 20, 20);
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        p.drawEllipse(mark);
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath tick;
        tick.moveTo(mark.left() + 5.5, mark.center().y() + 0.5);
        tick.lineTo(mark.left() + 8.8, mark.center().y() + 3.8);
        tick.lineTo(mark.right() - 5, mark.center().y() - 3.5);
        p.drawPath(tick);
    }
}

void NodeItemDelegate::paintNotice(QPainter& p, const QRect& r, const QString& text) const {
    const QColor grey = QColor::fromRgba(NodeListColors::untested);
    // A megaphone: the bell, the mouth and the handle.
    const QRectF icon(r.left() + 2, r.center().y() - 7.5, 16, 16);
    // The shape is given on a 24 by 24 grid and scaled to the 16 pixel box, so a point 12 across
    // lands 8 from the left.
    const qreal u = icon.width() / 24;
    const auto at = [&](qreal x, qreal y) { return QPointF(icon.left() + x * u, icon.top() + y * u); };
    p.setPen(QPen(grey, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath bell;
    bell.moveTo(at(3, 10));
    bell.lineTo(at(3, 14));
    bell.lineTo(at(7, 14));
    bell.lineTo(at(17, 19));
    bell.lineTo(at(17, 5));
    bell.lineTo(at(7, 10));
    bell.closeSubpath();
    p.drawPath(bell);
    p.drawLine(at(7, 14), at(9, 20));
    p.drawLine(at(20, 10), at(20, 14));

    p.setFont(m_noticeFont);
    p.setPen(grey);
    const QRectF textBox(icon.right() + 8, r.top(), r.right() - icon.right() - 8, r.height());
    const QFontMetricsF metrics(m_noticeFont);
    QString line = text;
    // Only one line is drawn, so a break in the text becomes a space before the width is measured.
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(line, Qt::ElideRight, textBox.width()));
}

void NodeItemDelegate::paintEmpty(QPainter& p, const QRect& r, const QString& text) const {
    p.setFont(m_emptyFont);
    p.setPen(QColor::fromRgba(NodeListColors::grey));
    p.drawText(r, Qt::AlignCenter, text);
}

} // namespace velyn

// ---- View
// ---------------------------------------------------------------------------------------------------

namespace velyn {

NodeGridView::NodeGridView(QWidget* parent)
    : QAbstractItemView(parent)
    , m_delegate(new NodeItemDelegate(this)) {
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    CommonScrollBar::install(*this);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // The delegate's fonts are renewed before the repaint that uses them. With `this` as context,
    // the connection ends with the view.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        m_delegate->refreshFonts();
        viewport()->update();
    });
}

// Null when no model is set or it is of another type, so callers check before using it.
NodeListModel* NodeGridView::listModel() const {
    return qobject_cast<NodeListModel*>(model());
}

// relayout comes before updateGeometries, here and in reset and resizeEvent, because the scroll
// range is computed from the columns and tile height it sets.
void NodeGridView::setModel(QAbstractItemModel* model) {
    QAbstractItemView::setModel(model);
    relayout();
    updateGeometries();
}

void NodeGridView::reset() {
    QAbstractItemView::reset();
    relayout();
    updateGeometries();
    viewport()->update();
}

void NodeGridView::doItemsLayout() {
    relayout();
    QAbstractItemView::doItemsLayout();
}

// Rounding the column count up makes the tiles shrink to fill the width: with a maximum of 200, a
// gap of 10 and 500 available, 500 / 210 = 2.4 gives 3 columns, each (500 - 20) / 3 = 160 wide.
// The lower limits of 1 keep the divisions valid in a view that has no width yet.
void NodeGridView::relayout() {
    const qreal width = std::max(1, viewport()->width() - 2 * NodeListStyle::sideMargin);
    m_columns = std::max(1, int(std::ceil(width / (NodeListStyle::tileMaxWidth + NodeListStyle::gap))));
    const qreal tileWidth = (width - NodeListStyle::gap * (m_columns - 1)) / m_columns;
    m_tile = QSizeF(tileWidth, tileWidth / NodeListStyle::tileAspect);

    m_headerTops.clear();
    int y = NodeListStyle::topMargin;
    const NodeListModel* source = listModel();
    if (!source) {
        m_gridTop = y;
        return;
    }
    // With nodes, the rows before the first one span the width; with none, every row does.
    // m_headerTops gets one entry for each, so its size tells contentRect a full-width row from a
    // tile.
    const int headers = source->nodeCount() > 0 ? source->firstNodeRow() : source->rowCount();
    for (int row = 0; row < headers; ++row) {
        const Kind kind = source->entry(row).kind;
        m_headerTops.append(y);
        y += fullRowHeight(kind) + (kind == Kind::autoRow ? NodeListStyle::gap : 2);
    }
    m_gridTop = headers > 0 ? y + NodeListStyle::gap / 2 : y;
}

int NodeGridView::contentHeight() const {
    const NodeListModel* source = listModel();
    if (!source || source->nodeCount() == 0)
        return m_gridTop + NodeListStyle::bottomMargin;
    // Rounds up, so a part-filled last line counts: 7 nodes in 3 columns give (7 + 2) / 3 = 3
    // lines.
    const int rows = (source->nodeCount() + m_columns - 1) / m_columns;
    return int(std::ceil(m_gridTop + rows * (m_tile.height() + NodeListStyle::gap) - NodeListStyle::gap)) +
           NodeListStyle::bottomMargin;
}

// Gives a row's place before scrolling, or an empty rectangle for a row the model does not have.
// It relies on m_headerTops matching the model, so a change of rows needs a relayout first.
QRect NodeGridView::contentRect(int row) const {
    const NodeListModel* source = listModel();
    if (!source || row < 0 || row >= source->rowCount())
        return {};
    const int width = viewport()->width() - 2 * NodeListStyle::sideMargin;
    if (row < m_headerTops.size())
        return {NodeListStyle::sideMargin, m_headerTops[row], width, fullRowHeight(source->entry(row).kind)};
    const int k = row - source->firstNodeRow();
    const int r = k / m_columns;
    const int c = k % m_columns;
    const qreal x = NodeListStyle::sideMargin + c * (m_tile.width() + NodeListStyle::gap);
    const qreal y = m_gridTop + r * (m_tile.height() + NodeListStyle::gap);
    // Whole pixels, with neighbours meeting the same edges.
    const int left = int(std::lround(x));
    const int top = int(std::lround(y));
    // Both edges are rounded and the size is their difference, so rounding errors do not add up
    // along a line. With a margin of 12, a gap of 8 and tiles 100.5 wide, the first runs from 12
    // to 113 and the second from 121 to 221.
    return {left, top, int(std::lround(x + m_tile.width())) - left, int(std::lround(y + m_tile.height())) - top};
}

// The first and last row that may touch the band from `top` up to `bottom`. `first` is -1 when
// none does, and an empty model gives a range that loops skip. The grid is taken in whole lines,
// so the range can hold tiles outside the band; callers needing an exact hit check the rectangle
// too.
std::pair<int, int> NodeGridView::rowsIn(int top, int bottom) const {
    const NodeListModel* source = listModel();
    if (!source || source->rowCount() == 0)
        return {0, -1};
    int first = -1;
    int last = -1;
    for (int row = 0; row < m_headerTops.size(); ++row) {
        const QRect r = contentRect(row);
        if (r.bottom() >= top && r.top() < bottom) {
            if (first < 0)
                first = row;
            last = row;
        }
    }
    if (source->nodeCount() > 0) {
        const qreal pitch = m_tile.height() + NodeListStyle::gap;
        const int firstGridRow = std::max(0, int(std::floor((top - m_gridTop) / pitch)));
        const int lastGridRow = int(std::floor((bottom - m_gridTop) / pitch));
        if (lastGridRow >= 0) {
            const int from = source->firstNodeRow() + firstGridRow * m_columns;
            const int to = std::min(source->firstNodeRow() + source->nodeCount() - 1,
                                    source->firstNodeRow() + (lastGridRow + 1) * m_columns - 1);
            if (from <= to) {
                if (first < 0)
                    first = from;
                last = to;
            }
        }
    }
    return {first, last};
}

QRect NodeGridView::visualRect(const QModelIndex& index) const {
    if (!index.isValid())
        return {};
    return contentRect(index.row()).translated(0, -verticalOffset());
}

// Moves the bar only as far as needed, with a gap to spare, whatever the hint. An invalid index
// has row -1, whose rectangle is empty, so nothing moves.
void NodeGridView::scrollTo(const QModelIndex& index, ScrollHint) {
    const QRect r = contentRect(index.row());
    if (r.isEmpty())
        return;
    QScrollBar* bar = verticalScrollBar();
    if (r.top() < bar->value())
        bar->setValue(r.top() - NodeListStyle::gap);
    else if (r.bottom() > bar->value() + viewport()->height())
        bar->setValue(r.bottom() - viewport()->height() + NodeListStyle::gap);
}

QModelIndex NodeGridView::indexAt(const QPoint& point) const {
    const NodeListModel* source = listModel();
    if (!source)
        return {};
    // The point comes in viewport coordinates. One in a gap or margin lies in no rectangle and
    // gives an invalid index.
    const QPoint at = point + QPoint(0, verticalOffset());
    const auto [first, last] = rowsIn(at.y(), at.y() + 1);
    for (int row = first; row >= 0 && row <= last; ++row)
        if (contentRect(row).contains(at))
            return source->index(row);
    return {};
}

// Finds the row a navigation key leads to; a move that finds none returns the current index, so
// the cursor stays. Up and down can step by m_columns in the grid because the nodes fill
// consecutive rows.
QModelIndex NodeGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const NodeListModel* source = listModel();
    if (!source || source->rowCount() == 0)
        return {};
    const int count = source->rowCount();
    const auto takesTap = [source, count](int row) {
        return row >= 0 && row < count && (source->flags(source->index(row)) & Qt::ItemIsEnabled);
    };
    // The first row from `row` on, `step` by `step`, that takes a tap (notices and the empty line do not).
    const auto nearest = [&takesTap, count](int row, int step) {
        for (; row >= 0 && row < count; row += step)
            if (takesTap(row))
                return row;
        return -1;
    };
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    if (current < 0)
        return source->index(std::max(0, nearest(0, 1)));
    const int firstNode = source->firstNodeRow();
    const int lastNode = firstNode + source->nodeCount() - 1;
    const bool inGrid = source->nodeCount() > 0 && current >= firstNode;
    const auto lineOf = [this, firstNode](int row) { return (row - firstNode) / m_columns; };
    // A page is the whole lines of tiles the list shows at once.
    const qreal pitch = m_tile.height() + NodeListStyle::gap;
    // A viewport 250 high with a pitch of 60 shows 4 whole lines, so with 3 columns a page is 12
    // rows. The minimum of one line keeps the key working in a very low view.
    const int page = std::max(1, int(viewport()->height() / std::max<qreal>(1, pitch))) * m_columns;

    int target = -1;
    switch (action) {
    case MoveLeft:
    case MovePrevious:
        target = nearest(current - 1, -1);
        break;
    case MoveRight:
    case MoveNext:
        target = nearest(current + 1, 1);
        break;
    // With 2 rows above the grid and 3 columns, row 7 goes to 4, while row 4 searches upwards from
    // row 1.
    case MoveUp:
        // Up a line within the grid; from its first line to the full-width row above.
        target = inGrid && current - m_columns >= firstNode ? current - m_columns
                                                             : nearest((inGrid ? firstNode : current) - 1, -1);
        break;
    case MoveDown:
        // With 3 columns and nodes in rows 1 to 5, row 3 has no row 6 below it but is not on the
        // last line, so it goes to row 5. From the last line no target is set.
        if (!inGrid)
            target = nearest(current + 1, 1);
        else if (current + m_columns <= lastNode)
            target = current + m_columns;
        else if (lineOf(current) < lineOf(lastNode))
            target = lastNode; // the last line is short: its last tile is the one below
        break;
    case MoveHome:
        target = nearest(0, 1);
        break;
    case MoveEnd:
        target = nearest(count - 1, -1);
        break;
    case MovePageUp:
        target = inGrid && current - page >= firstNode ? current - page : nearest(0, 1);
        break;
    case MovePageDown:
        // From above the grid this lands on the first tile of the page's last line: with 12 rows a
        // page and 3 columns, the tenth node, or the last node if there are fewer.
        if (inGrid)
            target = std::min(current + page, lastNode);
        else
            target = source->nodeCount() > 0 ? std::min(firstNode + page - m_columns, lastNode) : nearest(count - 1, -1);
        break;
    }
    return target >= 0 ? source->index(target) : currentIndex();
}

int NodeGridView::verticalOffset() const {
    return verticalScrollBar()->value();
}

void NodeGridView::updateGeometries() {
    QScrollBar* bar = verticalScrollBar();
    bar->setSingleStep(24);
    bar->setPageStep(viewport()->height());
    // Setting the range also pulls the scroll position back when the content has become shorter.
    bar->setRange(0, std::max(0, contentHeight() - viewport()->height()));
    QAbstractItemView::updateGeometries();
}

// This repaints without laying out again, so a change of a row's kind, which can alter its height,
// needs a relayout as well.
void NodeGridView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>&) {
    // Only the rows in view are repainted; a change far below costs nothing now.
    const int offset = verticalOffset();
    const auto [first, last] = rowsIn(offset, offset + viewport()->height());
    const int from = std::max(first, topLeft.row());
    const int to = std::min(last, bottomRight.row());
    if (first < 0 || from > to)
        return;
    if (to - from > 64) {
        viewport()->update();
        return;
    }
    for (int row = from; row <= to; ++row)
        viewport()->update(contentRect(row).translated(0, -offset));
}

void NodeGridView::resizeEvent(QResizeEvent* event) {
    QAbstractItemView::resizeEvent(event);
    relayout();
    updateGeometries();
}

// Marks the spinning pills in view for repaint; their angle is read from m_spinPhase when they are
// drawn. Measured nodes are passed over, as latencyPill gives them no spinner even during a test.
void NodeGridView::updateSpinners() {
    const NodeListModel* source = listModel();
    if (!source || !source->isTesting())
        return;
    const int offset = verticalOffset();
    const auto [first, last] = rowsIn(offset, offset + viewport()->height());
    for (int row = std::max(first, source->firstNodeRow()); first >= 0 && row <= last; ++row) {
        const NodeEntry& entry = source->entry(row);
        if (entry.kind != Kind::node || (entry.delay && *entry.delay >= 1))
            continue;
        const QRect tile = contentRect(row).translated(0, -offset);
        // Testing is passed as true so that the rectangle includes the spinner's room.
        viewport()->update(m_delegate->pillRect(tile, latencyPill(entry.delay, true)));
    }
}

void NodeGridView::paintEvent(QPaintEvent* event) {
    const NodeListModel* source = listModel();
    if (!source)
        return;
    QPainter painter(viewport());
    const int offset = verticalOffset();
    const QRect dirty = event->rect();
    const auto [first, last] = rowsIn(dirty.top() + offset, dirty.bottom() + 1 + offset);
    if (first < 0)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QPoint hover = viewport()->mapFromGlobal(QCursor::pos());
    const bool pointerInside = viewport()->underMouse();
    for (int row = first; row <= last; ++row) {
        option.rect = contentRect(row).translated(0, -offset);
        // rowsIn gives whole lines, so the repaint of one pill also brings up the tiles beside it;
        // those outside the dirty area are dropped here.
        if (!option.rect.intersects(dirty))
            continue;
        // Set afresh for each row, or one tile's hover state would carry over to those after it.
        option.state = QStyle::State_Enabled;
        if (pointerInside && option.rect.contains(hover))
            option.state |= QStyle::State_MouseOver;
        m_delegate->paint(&painter, option, source->index(row));
    }
}

} // namespace velyn

#include "moc_node_grid_view.cpp"
