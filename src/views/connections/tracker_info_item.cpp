#include "views/connections/tracker_info_item.h"

#include "l10n/age_description.h"
#include "models/traffic.h"
#include "theme/theme_manager.h"
#include "views/logs/list_glyphs.h"

#include <QHash>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace velyn {

namespace {

qreal textScale() {
    return ThemeManager::instance().textScale();
}

int lineOf(const TextStyle& style) {
    return int(std::ceil(QFontMetricsF(style.font(textScale())).height()));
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

// ---- Models ---------------------------------------------------------------------------------------------

int ConnectionListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ConnectionListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole)
        return m_items.at(index.row()).desc();
    return {};
}

void ConnectionListModel::setConnections(QList<TrackerInfo> next) {
    QHash<QString, qsizetype> nextRows;
    nextRows.reserve(next.size());
    for (qsizetype i = 0; i < next.size(); ++i)
        nextRows.insert(next[i].id, i);

    // Closed connections go, in runs from the end so that the rows before stay where they are.
    for (qsizetype row = m_items.size() - 1; row >= 0;) {
        if (nextRows.contains(m_items[row].id)) {
            --row;
            continue;
        }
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
        m_items = std::move(next);
        emit layoutChanged();
        return;
    }

    // New connections come in where they stand; kept ones whose record changed are reported alone.
    qsizetype changedFirst = -1;
    auto flushChanged = [&](qsizetype end) {
        if (changedFirst >= 0)
            emit dataChanged(index(int(changedFirst)), index(int(end - 1)));
        changedFirst = -1;
    };
    for (qsizetype i = 0; i < next.size();) {
        if (i < m_items.size() && m_items[i].id == next[i].id) {
            if (!(m_items[i] == next[i])) {
                m_items[i] = next[i];
                if (changedFirst < 0)
                    changedFirst = i;
            } else {
                flushChanged(i);
            }
            ++i;
            continue;
        }
        flushChanged(i);
        // The kept connections are in order, so the run of new ones ends at the next kept one.
        qsizetype end = i;
        while (end < next.size() && !(i < m_items.size() && next[end].id == m_items[i].id))
            ++end;
        beginInsertRows({}, int(i), int(end - 1));
        for (qsizetype k = i; k < end; ++k)
            m_items.insert(k, next[k]);
        endInsertRows();
        i = end;
    }
    flushChanged(m_items.size());
}

QVariant RequestListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole)
        return at(index.row()).desc();
    return {};
}

// ---- Row ------------------------------------------------------------------------------------------------

TrackerInfoItem::TrackerInfoItem(bool closeButton, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_closeButton(closeButton) {}

int TrackerInfoItem::rowHeight() {
    const TextTheme& text = currentTheme().textTheme;
    return kPaddingY + lineOf(text.bodyLarge) + kSourceGap + lineOf(text.bodyMedium) + kStripGap +
           lineOf(text.bodySmall) + 20 + kPaddingY;
}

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

QList<QRect> TrackerInfoItem::chipRects(const QRect& row, const TrackerInfo& info) const {
    const QRect strip = stripRect(row);
    const QFontMetrics metrics(currentTheme().textTheme.bodySmall.font(textScale()));
    const int chipHeight = strip.height() - 8;
    QList<QRect> rects;
    int x = strip.left();
    for (const QString& chain : info.chains) {
        const int width = metrics.horizontalAdvance(chain) + 2 * kChipPaddingX;
        rects << QRect(x, strip.center().y() - chipHeight / 2, width, chipHeight);
        x += width + kChipSpacing;
    }
    return rects;
}

QSize TrackerInfoItem::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), rowHeight()};
}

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

    QFont font = text.bodyLarge.font(textScale());
    painter->setFont(font);
    painter->setPen(theme.text);
    int height = lineOf(text.bodyLarge);
    painter->drawText(QRect(row.left() + kPaddingX, y, width, height), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(info.desc(), Qt::ElideRight, width));
    y += height + kSourceGap;

    font = text.bodyMedium.font(textScale());
    painter->setFont(font);
    painter->setPen(theme.scheme.onSurfaceVariant);
    height = lineOf(text.bodyMedium);
    painter->drawText(QRect(row.left() + kPaddingX, y, width, height), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(trackerSourceText(info), Qt::ElideRight, width));

    // The strip: chips up to the close button (the strip is cut there).
    const QRect strip = stripRect(row);
    const std::optional<QRect> close = closeRect(row);
    const int stripEnd = close ? close->left() - 8 : strip.right();
    painter->save();
    painter->setClipRect(QRect(strip.left(), strip.top(), stripEnd - strip.left(), strip.height()));
    painter->setFont(text.bodySmall.font(textScale()));
    const QList<QRect> chips = chipRects(row, info);
    for (qsizetype i = 0; i < chips.size(); ++i) {
        painter->setPen(QPen(theme.scheme.outlineVariant, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(chips[i]).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter->setPen(theme.scheme.onSurfaceVariant);
        painter->drawText(chips[i], Qt::AlignCenter, info.chains[i]);
    }
    painter->restore();
    if (close)
        list_glyphs::block(*painter, QRectF(*close).adjusted(6, 6, -6, -6), theme.scheme.onSurfaceVariant);
    painter->restore();
}

bool TrackerInfoItem::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const auto* source = dynamic_cast<const TrackerInfoSource*>(model);
    if (mouse->button() != Qt::LeftButton || !source)
        return false;
    const TrackerInfo info = source->trackerAt(index.row());
    const QPoint at = mouse->position().toPoint();
    // Each report goes out after the event: what it starts (a new filter, a refresh) changes the list, which
    // must not happen under the view's own handling of this click.
    if (const std::optional<QRect> close = closeRect(option.rect); close && close->contains(at)) {
        QMetaObject::invokeMethod(this, [this, id = info.id] { emit closeClicked(id); }, Qt::QueuedConnection);
        return true;
    }
    const QList<QRect> chips = chipRects(option.rect, info);
    for (qsizetype i = 0; i < chips.size(); ++i) {
        if (chips[i].contains(at)) {
            QMetaObject::invokeMethod(
                this, [this, chain = info.chains[i]] { emit keywordClicked(chain); }, Qt::QueuedConnection);
            return true;
        }
    }
    QMetaObject::invokeMethod(this, [this, info] { emit opened(info); }, Qt::QueuedConnection);
    return true;
}

} // namespace velyn
