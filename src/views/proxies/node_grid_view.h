#pragma once

#include "proxies/node_list_model.h"

#include <QAbstractItemView>
#include <QColor>
#include <QFont>
#include <QStyledItemDelegate>

#include <optional>

namespace velyn {

// The sizes of the selector's list, in one place.
struct NodeListStyle {
    static constexpr int sideMargin = 16;
    static constexpr int topMargin = 4;
    static constexpr int bottomMargin = 24;
    static constexpr int gap = 8;          // between tiles, both ways, and around the full-width rows
    static constexpr int autoRowHeight = 68;
    static constexpr int noticeHeight = 28;
    static constexpr int emptyHeight = 120;
    static constexpr qreal tileMaxWidth = 200;
    static constexpr qreal tileAspect = 3.6; // width to height
    static constexpr qreal tileRadius = 10;
    static constexpr int tilePadding = 10;
    static constexpr int pillHeight = 20;
};

// The design's fixed colours of the list.
struct NodeListColors {
    static constexpr QRgb blue = 0xFF1677FF;
    static constexpr QRgb measured = 0xFF4D8B53;
    static constexpr QRgb untested = 0xFF98A2B3;
    static constexpr QRgb grey = 0xFF9E9E9E;
};

// What a tile's latency pill says, first match: a measured latency; a test running; never tested or no
// answer; a failed test.
struct LatencyPill {
    QString text;
    QRgb color = 0;
    qreal backgroundOpacity = 0;
    bool spinner = false;

    bool operator==(const LatencyPill&) const = default;
};
LatencyPill latencyPill(std::optional<qint64> delay, bool testing);

// Paints the rows of `NodeListModel`: the automatic-choice row, notice rows, node tiles and the empty line.
// Node names and notices are the subscription's text: laid out as plain text, cut to fit.
class NodeItemDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit NodeItemDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The turn of the small spinners, 0..1.
    void setSpinPhase(qreal phase) { m_spinPhase = phase; }
    // Takes the theme's text scale anew.
    void refreshFonts();

    // Where a tile of that rectangle puts its latency pill.
    QRect pillRect(const QRect& tile, const LatencyPill& pill) const;

private:
    void paintTile(QPainter& p, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintAutoRow(QPainter& p, const QRect& r, const QModelIndex& index) const;
    void paintNotice(QPainter& p, const QRect& r, const QString& text) const;
    void paintEmpty(QPainter& p, const QRect& r, const QString& text) const;
    void paintSpinner(QPainter& p, const QRectF& box, QColor color) const;

    qreal m_spinPhase = 0;
    QFont m_nameFont, m_nameFontSelected, m_pillFont, m_badgeFont, m_titleFont, m_descFont, m_noticeFont,
        m_emptyFont, m_boltFont;
};

// The selector's list: full-width rows for the automatic choice and the notices, then the node tiles in a
// grid whose tiles are at most 200 px wide, 3.6 times as wide as high, 8 px apart. The layout is computed,
// not stored per row, and only the rows in view are painted, so a list of thousands costs what a screenful
// costs.
class NodeGridView final : public QAbstractItemView {
    Q_OBJECT
public:
    explicit NodeGridView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    NodeItemDelegate* nodeDelegate() const { return m_delegate; }

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

    // The grid's columns and tile size at the current width.
    int columns() const { return m_columns; }
    QSizeF tileSize() const { return m_tile; }
    // The whole list's height.
    int contentHeight() const;
    // Repaints the tiles in view whose pill spins.
    void updateSpinners();

public slots:
    void reset() override;
    void doItemsLayout() override;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect&, QItemSelectionModel::SelectionFlags) override {}
    QRegion visualRegionForSelection(const QItemSelection&) const override { return {}; }
    void updateGeometries() override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    NodeListModel* listModel() const;
    void relayout();
    // The row's rectangle in content coordinates (the list scrolled to its top).
    QRect contentRect(int row) const;
    // The rows that meet the content band [top, bottom).
    std::pair<int, int> rowsIn(int top, int bottom) const;

    NodeItemDelegate* m_delegate;
    QList<int> m_headerTops; // the full-width rows before the first node
    int m_gridTop = 0;
    int m_columns = 1;
    QSizeF m_tile;
};

} // namespace velyn
