#pragma once

#include "logs/newest_first.h"
#include "models/tracker_info.h"

#include "widgets/accessibility/row_actions.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QHash>
#include <QStyledItemDelegate>

#include <optional>

namespace velyn {

// The source line of a row (`TrackerInfoItem._getSourceText`): the age of the record's start, the process
// (when known) and the traffic, joined with " · ".
QString trackerSourceText(const TrackerInfo& info);

// What a row's list gives its delegate: the record of a row.
class TrackerInfoSource {
public:
    virtual ~TrackerInfoSource() = default;
    virtual const TrackerInfo& trackerAt(int row) const = 0;
};

// The open connections in the order the core lists them. A new list from the core changes only what
// changed: rows of closed connections are removed, new ones inserted where they stand, and a row whose
// record changed (its traffic, say) is reported changed alone, so the view repaints just those rows.
class ConnectionListModel final : public QAbstractListModel, public TrackerInfoSource {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const TrackerInfo& trackerAt(int row) const override { return m_items.at(row); }
    const QList<TrackerInfo>& items() const { return m_items; }

    void setConnections(QList<TrackerInfo> connections);
    // How many connections were looked up by id so far (a list of other connections than before is), for
    // the tests.
    qsizetype idsIndexed() const { return m_idsIndexed; }

private:
    bool holdsSameConnections(const QList<TrackerInfo>& next) const;
    // Takes over the records that changed and reports their rows, for a list of the same connections.
    void updateRecords(const QList<TrackerInfo>& next);

    QList<TrackerInfo> m_items;
    qsizetype m_idsIndexed = 0;
};

// The reported requests, newest at the top.
class RequestListModel final : public NewestFirstModel<TrackerInfo>, public TrackerInfoSource {
public:
    using NewestFirstModel::NewestFirstModel;
    QVariant data(const QModelIndex& index, int role) const override;
    const TrackerInfo& trackerAt(int row) const override { return at(row); }
};

// The row of a connection or request (`TrackerInfoItem`): the description, the source line and a strip of
// the proxy-chain names as chips, with an optional close button at the end of the strip. A press on a chip
// reports the chain name (`keywordClicked`), on the close button the connection id (`closeClicked`),
// anywhere else the row (`opened`). Every row has the same height; chips that do not fit in the strip
// scroll sideways (a horizontal wheel, shift with the wheel, or a drag), each row on its own.
class TrackerInfoItem final : public QStyledItemDelegate, public AccessibleRowActions {
    Q_OBJECT
public:
    static constexpr int kPaddingX = 16;
    static constexpr int kPaddingY = 10;
    static constexpr int kSourceGap = 6;
    static constexpr int kStripGap = 8;
    static constexpr int kChipSpacing = 6;
    static constexpr int kChipPaddingX = 8;
    // How far a strip's edge fades where more chips lie beyond it.
    static constexpr int kChipFade = 24;
    static constexpr int kTrailingSize = 32;

    TrackerInfoItem(bool closeButton, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // The row's close button, by the name it is read by.
    QStringList rowActions(const QModelIndex& index) const override;
    void doRowAction(const QModelIndex& index, const QString& action) override;

    static int rowHeight();
    // Where the strip's chips and the close button lie in a row; the chips at the row's scroll offset.
    static QRect stripRect(const QRect& row);
    QList<QRect> chipRects(const QRect& row, const TrackerInfo& info) const;
    void paintChips(QPainter& painter, const QRect& row, const TrackerInfo& info) const;
    std::optional<QRect> closeRect(const QRect& row) const;
    // The part of the strip the chips show in (up to the close button).
    QRect chipArea(const QRect& row) const;

    // Scrolls a row's chips sideways by `dx` (positive: towards the later chips), within their extent;
    // true when they moved.
    bool scrollChips(const QRect& row, const TrackerInfo& info, int dx);
    int chipOffset(const TrackerInfo& info) const { return m_offsets.value(info.id); }
    // Hears the view's wheel over the strips.
    void attachTo(QAbstractItemView& view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void keywordClicked(const QString& chain);
    void closeClicked(const QString& id);
    void opened(const TrackerInfo& info);

private:
    int chipsWidth(const TrackerInfo& info) const;

    bool m_closeButton;
    QHash<QString, int> m_offsets; // by record id
    // A press in a strip, followed by the pointer: past a few pixels it drags the chips instead of tapping.
    struct Drag {
        QPersistentModelIndex index;
        int lastX = 0;
        bool moved = false;
    };
    std::optional<Drag> m_drag;
    QAbstractItemView* m_view = nullptr;
    // Compared by address only: the view may be part way through its destruction when its viewport gets
    // its last events.
    const QObject* m_viewport = nullptr;
};

} // namespace velyn
