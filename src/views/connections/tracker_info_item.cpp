/*
 * Feeds the connection and request lists and draws their rows. `setConnections` turns each fresh
 * list into row changes matched by record id, so the view can keep its place, and the delegate
 * reads whole records through `TrackerInfoSource` instead of model roles. Painting and hit testing
 * share the same rectangle helpers, so a change to one of these moves both what is seen and what
 * is clicked. The sideways chip offset is kept in the delegate by record id, so it follows a
 * record that changes rows. Wheel scrolling of the chips works once `attachTo` has been called,
 * and clicks are reported through queued signals.
 */
#include "connections/tracker_info_item.h"

#include "l10n/age_description.h"
#include "models/traffic.h"
#include "theme/svg_icon.h"
#include "theme/theme_manager.h"

#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velyn {

namespace {

// Rounded up so that a fractional font height is not cut off. `rowHeight` and `paint` both measure
// with this, which keeps the painted lines inside the row.
int lineOf(const TextStyle& style) {
    return int(std::ceil(QFontMetricsF(style.font(appliedTextScale())).height()));
}

} // namespace

QString trackerSourceText(const TrackerInfo& info) {
    QString text = lastUpdateTimeDesc(info.start) + QStringLiteral(" · ");
    const QString process = info.progressText();
    if (!process.isEmpty())
        text += process + QStringLiteral(" · ");
    text += Traffic{info.upload, info.download}.desc();
    return text;
}

namespace {

// What a row paints beside its description, for a screen reader: the source line, then the chain, outer
// proxy first, as the rows show it.
QString trackerAccessibleDescription(const TrackerInfo& info) {
    QStringList parts{trackerSourceText(info)};
    if (!info.chains.isEmpty())
        parts.append(QStringList(info.chains).join(QStringLiteral(" > ")));
    return parts.join(QStringLiteral(", "));
}

// Serves both models. Roles other than these two give an empty value, since the delegate takes the
// rest straight from the record.
QVariant trackerData(const TrackerInfo& info, int role) {
    if (role == Qt::DisplayRole)
        return info.desc();
    if (role == Qt::AccessibleDescriptionRole)
        return trackerAccessibleDescription(info);
    return {};
}

} // namespace

// ---- Models ---------------------------------------------------------------------------------------------

int ConnectionListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ConnectionListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    return trackerData(m_items.at(index.row()), role);
}

// Compares ids position by position, so the same connections in another order give false. A true
// result also means equal sizes, which `updateRecords` relies on when it indexes both lists with
// one counter.
bool ConnectionListModel::holdsSameConnections(const QList<TrackerInfo>& next) const {
    if (next.size() != m_items.size())
        return false;
    for (qsizetype i = 0; i < next.size(); ++i)
        if (next.at(i).id != m_items.at(i).id)
            return false;
    return true;
}

// Neighbouring changed rows are reported as one range. The loop goes one step past the end so that
// a run reaching the last row is reported too: with 5 rows of which 3 and 4 changed, the pass at i
// = 5 emits 3 to 4.
void ConnectionListModel::updateRecords(const QList<TrackerInfo>& next) {
    qsizetype changedFirst = -1;
    for (qsizetype i = 0; i <= next.size(); ++i) {
        // The bounds test comes first because the extra last pass has no record to look at.
        const bool changed = i < next.size() && !(std::as_const(m_items).at(i) == next.at(i));
        if (changed) {
            m_items[i] = next.at(i);
            if (changedFirst < 0)
                changedFirst = i;
        } else if (changedFirst >= 0) {
            emit dataChanged(index(int(changedFirst)), index(int(i - 1)));
            changedFirst = -1;
        }
    }
}

void ConnectionListModel::setConnections(QList<TrackerInfo> next) {
    // Read only: the list is shared with its sender, and a write would copy every record of it.
    const QList<TrackerInfo>& incoming = next;
    // The usual poll: the same connections in the same order, some with new traffic. Their ids and
    // records are compared where they stand (an unchanged record shares its texts with the one before, so
    // that costs a pointer a text) and only the changed rows are written and reported.
    if (holdsSameConnections(incoming)) {
        updateRecords(incoming);
        return;
    }
    // Maps each id to its row in the new list; if an id came twice, the later row would win. The
    // count below grows when this index is built, and stays as it is on the short path above.
    QHash<QString, qsizetype> nextRows;
    nextRows.reserve(incoming.size());
    m_idsIndexed += incoming.size();
    for (qsizetype i = 0; i < incoming.size(); ++i)
        nextRows.insert(incoming.at(i).id, i);

    // Closed connections go, in runs from the end so that the rows before stay where they are.
    for (qsizetype row = m_items.size() - 1; row >= 0;) {
        if (nextRows.contains(m_items[row].id)) {
            --row;
            continue;
        }
        // Widens the run downwards while the row before is closed as well. With rows 0 to 5 and 2,
        // 3 and 5 closed, row 5 is removed first, then 2 to 3 in one step.
        qsizetype first = row;
        while (first > 0 && !nextRows.contains(m_items[first - 1].id))
            --first;
        beginRemoveRows({}, int(first), int(row));
        m_items.remove(first, row - first + 1);
        endRemoveRows();
        row = first - 1;
    }

    // The core lists its connections in no fixed order: when the ones that stay come in another order,
    // the rows are laid out again (without a reset, so the view keeps its place).
    qsizetype last = -1;
    // What is left in `m_items` is also in the new list, so each lookup finds a row. Rows 0, 2, 5
    // are rising and pass; 4 followed by 1 fails.
    bool sameOrder = true;
    for (const TrackerInfo& info : std::as_const(m_items)) {
        const qsizetype at = nextRows.value(info.id);
        if (at < last) {
            sameOrder = false;
            break;
        }
        last = at;
    }
    if (!sameOrder) {
        emit layoutAboutToBeChanged();
        // `incoming` refers to `next`, whose content is gone after this move, so this branch has
        // to return without reading it again.
        m_items = std::move(next);
        emit layoutChanged();
        return;
    }

    // New connections come in where they stand; kept ones whose record changed are reported alone.
    qsizetype changedFirst = -1;
    // `end` is the row after the run, not its last one. Clearing `changedFirst` makes a second
    // call harmless when no new change has been noted.
    auto flushChanged = [&](qsizetype end) {
        if (changedFirst >= 0)
            emit dataChanged(index(int(changedFirst)), index(int(end - 1)));
        changedFirst = -1;
    };
    for (qsizetype i = 0; i < incoming.size();) {
        if (i < m_items.size() && m_items[i].id == incoming.at(i).id) {
            if (!(m_items[i] == incoming.at(i))) {
                m_items[i] = incoming.at(i);
                if (changedFirst < 0)
                    changedFirst = i;
            } else {
                flushChanged(i);
            }
            ++i;
            continue;
        }
        // The run of changed rows is closed before the insertion, otherwise it would go on to
        // cover rows that are new rather than changed.
        flushChanged(i);
        // The kept connections are in order, so the run of new ones ends at the next kept one.
        qsizetype end = i;
        // With A, C held and A, B1, B2, C incoming, i = 1 moves `end` to 3, rows 1 to 2 are
        // inserted, and the loop goes on at C. Once the held rows are used up, everything left is
        // new.
        while (end < incoming.size() && !(i < m_items.size() && incoming.at(end).id == m_items[i].id))
            ++end;
        beginInsertRows({}, int(i), int(end - 1));
        for (qsizetype k = i; k < end; ++k)
            m_items.insert(k, incoming.at(k));
        endInsertRows();
        i = end;
    }
    // Reports a run of changes that lasted up to the final row, which nothing in the loop has
    // closed.
    flushChanged(m_items.size());
}

QVariant RequestListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    return trackerData(at(index.row()), role);
}

// ---- Row ------------------------------------------------------------------------------------------------

TrackerInfoItem::TrackerInfoItem(bool closeButton, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_closeButton(closeButton) {}

// The 20 here is the same extra height that `stripRect` adds to the chip line. The two must change
// together, or the strip, which is placed from the bottom, would run into the text placed from the
// top.
int TrackerInfoItem::rowHeight() {
    const TextTheme& text = currentTheme().textTheme;
    return kPaddingY + lineOf(text.bodyLarge) + kSourceGap + lineOf(text.bodyMedium) + kStripGap +
           lineOf(text.bodySmall) + 20 + kPaddingY;
}

// `QRect::bottom()` is the last pixel inside the rectangle, hence the + 1: a row with top 0 and
// height 100 has bottom 99 but ends at 100.
QRect TrackerInfoItem::stripRect(const QRect& row) {
    const int height = lineOf(currentTheme().textTheme.bodySmall) + 20;
    return {row.left() + kPaddingX, row.bottom() + 1 - kPaddingY - height, row.width() - 2 * kPaddingX, height};
}

std::optional<QRect> TrackerInfoItem::closeRect(const QRect& row) const {
    if (!m_closeButton)
        return std::nullopt;
    const QRect strip = stripRect(row);
    return QRect(strip.right() + 1 - kTrailingSize, strip.center().y() - kTrailingSize / 2, kTrailingSize,
                 kTrailingSize);
}

// Ends 8 pixels before the close button, or at the strip's edge without one. With the strip at 16
// and the button at 300 the width is 292 - 16 = 276; a row too narrow for both gives 0, not a
// negative width.
QRect TrackerInfoItem::chipArea(const QRect& row) const {
    const QRect strip = stripRect(row);
    const std::optional<QRect> close = closeRect(row);
    const int end = close ? close->left() - 8 : strip.right() + 1;
    return {strip.left(), strip.top(), std::max(0, end - strip.left()), strip.height()};
}

// Each chip is counted with a gap after it, and the last gap is taken off again; the lower bound
// of 0 covers a record without chains. Padding and font must match `chipRects`, or the scroll
// range would miss the real end of the chips.
int TrackerInfoItem::chipsWidth(const TrackerInfo& info) const {
    const QFontMetrics metrics(currentTheme().textTheme.bodySmall.font(appliedTextScale()));
    int width = 0;
    for (const QString& chain : info.chains)
        width += metrics.horizontalAdvance(chain) + 2 * kChipPaddingX + kChipSpacing;
    return std::max(0, width - kChipSpacing);
}

// Moves the row's offset by `dx` within 0 and the width that does not fit, and tells whether it
// moved. Chips 400 wide in an area of 276 give a range of 0 to 124, so 100 plus 50 stops at 124.
bool TrackerInfoItem::scrollChips(const QRect& row, const TrackerInfo& info, int dx) {
    const int extent = std::max(0, chipsWidth(info) - chipArea(row).width());
    const int before = m_offsets.value(info.id);
    const int after = std::clamp(before + dx, 0, extent);
    if (after == before)
        return false;
    // An offset of 0 is stored as no entry, which `value` reads back as 0, so rows at rest take no
    // room in the map.
    if (after == 0)
        m_offsets.remove(info.id);
    else
        m_offsets.insert(info.id, after);
    return true;
}

// An item view passes mouse events on to its delegate's `editorEvent`, but not wheel events, so
// these are caught with a filter on the viewport.
void TrackerInfoItem::attachTo(QAbstractItemView& view) {
    m_view = &view;
    m_viewport = view.viewport();
    view.viewport()->installEventFilter(this);
}

bool TrackerInfoItem::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel || !m_viewport || watched != m_viewport)
        return QStyledItemDelegate::eventFilter(watched, event);
    auto* wheel = static_cast<QWheelEvent*>(event);
    const QPoint at = wheel->position().toPoint();
    const QModelIndex index = m_view->indexAt(at);
    // The view's own model has to be the record source. With any other model the cast gives null
    // and the wheel event is left to the view.
    const auto* source = dynamic_cast<const TrackerInfoSource*>(m_view->model());
    if (!index.isValid() || !source)
        return false;
    const QRect row = m_view->visualRect(index);
    if (!stripRect(row).contains(at))
        return false;
    // Sideways: a horizontal wheel, or the vertical one with shift; the plain wheel scrolls the list.
    const QPoint delta = wheel->pixelDelta().isNull() ? wheel->angleDelta() / 4 : wheel->pixelDelta();
    int dx = -delta.x();
    if (dx == 0 && (wheel->modifiers() & Qt::ShiftModifier))
        dx = -delta.y();
    if (dx == 0)
        return false;
    if (scrollChips(row, source->trackerAt(index.row()), dx))
        m_view->viewport()->update(row);
    // The event is consumed even when the chips are already at their end, so a sideways wheel over
    // the strip does not pass on to the list.
    return true;
}

// The rectangles are in the view's coordinates with the scroll offset already taken off, so they
// may lie outside `chipArea`. Whoever uses them has to clip them: `paintChips` does so with its
// layer, `editorEvent` with a second test.
QList<QRect> TrackerInfoItem::chipRects(const QRect& row, const TrackerInfo& info) const {
    const QRect strip = stripRect(row);
    const QFontMetrics metrics(currentTheme().textTheme.bodySmall.font(appliedTextScale()));
    const int chipHeight = strip.height() - 8;
    QList<QRect> rects;
    int x = strip.left() - m_offsets.value(info.id);
    for (const QString& chain : info.chains) {
        const int width = metrics.horizontalAdvance(chain) + 2 * kChipPaddingX;
        rects << QRect(x, strip.center().y() - chipHeight / 2, width, chipHeight);
        x += width + kChipSpacing;
    }
    return rects;
}

void TrackerInfoItem::paintChips(QPainter& painter, const QRect& row, const TrackerInfo& info) const {
    const QRect area = chipArea(row);
    // An empty area must stop here, since it would give an image without pixels and a division by
    // zero in the fade below.
    if (info.chains.isEmpty() || area.isEmpty())
        return;
    const TavoTheme& theme = currentTheme();
    // Drawn on a layer of their own, so that an edge where more chips lie beyond fades out instead of
    // cutting a chip mid-word.
    const qreal ratio = painter.device()->devicePixelRatioF();
    // The image has the device's real pixel count, while the ratio set next lets the drawing go on
    // in logical units, so text stays sharp on scaled screens.
    QImage layer(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        // The enclosing block ends this painter before the finished layer is drawn onto the row.
        QPainter chipsPainter(&layer);
        chipsPainter.setRenderHint(QPainter::Antialiasing);
        // Shifts the view's coordinates so that the top left corner of the area falls on the
        // layer's origin.
        chipsPainter.translate(-area.topLeft());
        chipsPainter.setFont(theme.textTheme.bodySmall.font(appliedTextScale()));
        const QList<QRect> chips = chipRects(row, info);
        for (qsizetype i = 0; i < chips.size(); ++i) {
            chipsPainter.setPen(QPen(theme.scheme.outlineVariant, 1));
            chipsPainter.setBrush(Qt::NoBrush);
            chipsPainter.drawRoundedRect(QRectF(chips[i]).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
            chipsPainter.setPen(theme.scheme.onSurfaceVariant);
            chipsPainter.drawText(chips[i], Qt::AlignCenter, info.chains[i]);
        }
        const int offset = m_offsets.value(info.id);
        const bool moreBefore = offset > 0;
        const bool moreAfter = offset < chipsWidth(info) - area.width();
        if (moreBefore || moreAfter) {
            // The fade is a fraction of the width, held to one half at most so that the two fades
            // cannot cross: in an area 20 wide, neither is longer than 10.
            const qreal fade = std::min<qreal>(kChipFade, area.width() / 2.0) / area.width();
            QLinearGradient mask(0, 0, area.width(), 0);
            mask.setColorAt(0, moreBefore ? Qt::transparent : Qt::black);
            mask.setColorAt(fade, Qt::black);
            mask.setColorAt(1 - fade, Qt::black);
            mask.setColorAt(1, moreAfter ? Qt::transparent : Qt::black);
            // The mask is measured from the layer's own corner, so the shift used for the chips
            // has to go first.
            chipsPainter.resetTransform();
            // This mode keeps what is already drawn in proportion to the mask's alpha. Black
            // therefore means "keep" and does not show as a colour.
            chipsPainter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            chipsPainter.fillRect(QRect(QPoint(), area.size()), mask);
        }
    }
    painter.drawImage(area.topLeft(), layer);
}

QSize TrackerInfoItem::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), rowHeight()};
}

// The two text lines are placed downwards from the top of the row and the strip upwards from its
// bottom. They fit because the row has the height that `rowHeight` gives.
void TrackerInfoItem::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* source = dynamic_cast<const TrackerInfoSource*>(index.model());
    if (!source)
        return;
    const TrackerInfo& info = source->trackerAt(index.row());
    const TavoTheme& theme = currentTheme();
    const TextTheme& text = theme.textTheme;
    const QRect row = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_MouseOver) {
        QColor fill = theme.scheme.onSurface;
        fill.setAlphaF(0.04f);
        painter->fillRect(row, fill);
    }
    const int width = row.width() - 2 * kPaddingX;
    int y = row.top() + kPaddingY;

    QFont font = text.bodyLarge.font(appliedTextScale());
    painter->setFont(font);
    painter->setPen(theme.text);
    int height = lineOf(text.bodyLarge);
    painter->drawText(QRect(row.left() + kPaddingX, y, width, height), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(info.desc(), Qt::ElideRight, width));
    y += height + kSourceGap;

    font = text.bodyMedium.font(appliedTextScale());
    painter->setFont(font);
    painter->setPen(theme.scheme.onSurfaceVariant);
    height = lineOf(text.bodyMedium);
    painter->drawText(QRect(row.left() + kPaddingX, y, width, height), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(trackerSourceText(info), Qt::ElideRight, width));

    // The strip: chips up to the close button (the strip is cut there), at the row's scroll offset.
    const std::optional<QRect> close = closeRect(row);
    paintChips(*painter, row, info);
    if (close)
        drawIcon(*painter, &TavoIcons::block, QRectF(*close).adjusted(6, 6, -6, -6), theme.scheme.onSurfaceVariant);
    painter->restore();
}

// The action is offered under the same condition as the painted button, so a list without close
// buttons has none.
QStringList TrackerInfoItem::rowActions(const QModelIndex& index) const {
    if (!m_closeButton || !dynamic_cast<const TrackerInfoSource*>(index.model()))
        return {};
    return {QStringLiteral("close")};
}

// The id is copied when the action is asked for, because by the time the queued call runs the row
// may be gone or hold another record.
void TrackerInfoItem::doRowAction(const QModelIndex& index, const QString& action) {
    const auto* source = dynamic_cast<const TrackerInfoSource*>(index.model());
    if (action != QLatin1String("close") || !m_closeButton || !source)
        return;
    // As the painted close button does it: after the current event, so the view is never changed under it.
    QMetaObject::invokeMethod(this, [this, id = source->trackerAt(index.row()).id] { emit closeClicked(id); },
                              Qt::QueuedConnection);
}

// A press inside the chip area notes a possible drag, moves turn it into a scroll, and the release
// decides between the end of a drag and a click. The click is tested against the close button,
// then the chips, and otherwise opens the record.
bool TrackerInfoItem::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
    const auto* source = dynamic_cast<const TrackerInfoSource*>(model);
    if (!source)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Drops a drag left over from a press whose release did not arrive here.
        m_drag.reset();
        if (mouse->button() == Qt::LeftButton && chipArea(option.rect).contains(mouse->position().toPoint()))
            m_drag = Drag{index, mouse->position().toPoint().x(), false};
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    if (event->type() == QEvent::MouseMove) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_drag || m_drag->index != index || !(mouse->buttons() & Qt::LeftButton))
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        const int x = mouse->position().toPoint().x();
        // Less than 4 pixels still counts as a click. `lastX` stays at the press until then, so no
        // distance is lost: pressed at 100, a move to 98 does nothing and one to 95 scrolls by 5.
        if (!m_drag->moved && std::abs(x - m_drag->lastX) < 4)
            return true;
        m_drag->moved = true;
        // Moving the pointer left makes the difference positive, which raises the offset, so the
        // chips follow the pointer.
        scrollChips(option.rect, source->trackerAt(index.row()), m_drag->lastX - x);
        m_drag->lastX = x;
        if (m_view)
            m_view->viewport()->update(option.rect);
        return true;
    }
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Read before the reset below clears it. The release that ends a drag is consumed and must not
    // open the record or pick a chip.
    const bool dragged = m_drag && m_drag->moved;
    m_drag.reset();
    if (mouse->button() != Qt::LeftButton || dragged)
        return dragged;
    // A copy, since the queued signal at the end carries the record and may run after the model
    // has changed.
    const TrackerInfo info = source->trackerAt(index.row());
    const QPoint at = mouse->position().toPoint();
    // Each report goes out after the event: what it starts (a new filter, a refresh) changes the list, which
    // must not happen under the view's own handling of this click.
    if (const std::optional<QRect> close = closeRect(option.rect); close && close->contains(at)) {
        QMetaObject::invokeMethod(this, [this, id = info.id] { emit closeClicked(id); }, Qt::QueuedConnection);
        return true;
    }
    const QList<QRect> chips = chipRects(option.rect, info);
    const QRect area = chipArea(option.rect);
    for (qsizetype i = 0; i < chips.size(); ++i) {
        // Both tests are needed: a chip scrolled out of the area still has a rectangle, which may
        // lie in the row's margin or under the close button.
        if (chips[i].contains(at) && area.contains(at)) {
            QMetaObject::invokeMethod(
                this, [this, chain = info.chains[i]] { emit keywordClicked(chain); }, Qt::QueuedConnection);
            return true;
        }
    }
    // Whatever is left of the row counts as opening it, including the gaps between chips.
    QMetaObject::invokeMethod(this, [this, info] { emit opened(info); }, Qt::QueuedConnection);
    return true;
}

} // namespace velyn

#include "moc_tracker_info_item.cpp"
