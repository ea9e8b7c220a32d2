#pragma once

#include "common/fixed_list.h"
#include "common/notifier.h"
#include "connections/tracker_info_item.h"
#include "models/tracker_info.h"
#include "widgets/accessibility/choices.h"
#include "widgets/motion/animation_controller.h"

#include <QAbstractButton>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace velyn {

class DraggableSheetLayer;
class ProviderContainer;
class TrailingThrottle;

// How a request was routed, read from its proxy chain.
enum class RouteKind { proxy, direct, rejected };

// The chain names joined with " > ", empty without names.
QString chainText(const TrackerInfo& info);
// Rejected when the chain text holds "REJECT", else direct when it holds "DIRECT", else proxy.
RouteKind routeKindOf(const TrackerInfo& info);

struct RouteCounts {
    int proxy = 0;
    int direct = 0;
    int rejected = 0;
    bool operator==(const RouteCounts&) const = default;
};
RouteCounts countRoutes(const QList<TrackerInfo>& requests);

// The filter values of the chips: "Proxy", "DIRECT", "REJECT".
namespace route_filter {
inline const QString proxy = QStringLiteral("Proxy");
inline const QString direct = QStringLiteral("DIRECT");
inline const QString reject = QStringLiteral("REJECT");
} // namespace route_filter

// The requests to list (newest first): those whose host holds the query (ignoring case, the query as
// typed) and that the route filter keeps.
QList<TrackerInfo> filterConnectionLog(const QList<TrackerInfo>& newestFirst, const QString& query,
                                       const std::optional<QString>& filter);

// One request of the sheet (`ConnectionLogRow`): a bar in the route's colour, the host (or destination
// address and port) and under it the network and the chain. Rows have no tap action.
class ConnectionLogRow final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kHeight = 64;
    static constexpr QRgb kRejected = 0xFFB54B3E;
    static constexpr QRgb kDirect = 0xFF34C759;
    static constexpr QRgb kProxy = 0xFF1677FF;

    using QStyledItemDelegate::QStyledItemDelegate;

    // `_chainColor`: the chain joined with single blanks decides.
    static QColor chainColor(const TrackerInfo& info);
    static QString titleOf(const TrackerInfo& info);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A counting chip of the sheet (`_FilterChip`): a dot in its colour and "label count"; selected, the text
// takes the colour over a 15 % fill of it and a border of it. The change animates over 200 ms.
class FilterChip final : public QAbstractButton, public AccessibleChoice {
    Q_OBJECT
public:
    FilterChip(QString label, QColor color, QWidget* parent = nullptr);

    void setCount(int count);
    int count() const { return m_count; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    bool isChosen() const override { return m_selected; }
    QString label() const { return m_label; }
    QString chipText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    QColor m_color;
    int m_count = 0;
    bool m_selected = false;
    motion::AnimationController m_selection;
};

// The sheet's content (`ConnectionLogView` with its body `_ConnectionsTab`): the grab bar and the title
// "连接", the count of what is shown, the three chips counting every request by route, the domain search
// and the requests newest first. It follows the request store at most once per 300 ms; the query and the
// filter live as long as the sheet.
class ConnectionLogView final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRefreshWindow{300};

    ConnectionLogView(ProviderContainer& ref, DraggableSheetLayer* sheet, QWidget* parent = nullptr);
    ~ConnectionLogView() override;

    const QString& query() const { return m_query; }
    const std::optional<QString>& filter() const { return m_filter; }
    void setQuery(const QString& query);
    // A chip's tap: its value, or none when it was the selected one.
    void toggleFilter(const QString& value);

    QLabel* countLabel() const { return m_count; }
    FilterChip* chip(const QString& value) const;
    QLineEdit* searchField() const { return m_search; }
    QListView* listView() const { return m_list; }
    RequestListModel* model() const { return m_model; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void takeLatest();
    void rebuild(bool reset);

    DraggableSheetLayer* m_sheet;
    QString m_query;
    std::optional<QString> m_filter;
    QList<TrackerInfo> m_requests; // oldest first, as stored
    std::optional<FixedList<TrackerInfo>> m_latest;
    QLabel* m_title;
    QLabel* m_count;
    FilterChip* m_proxyChip;
    FilterChip* m_directChip;
    FilterChip* m_rejectChip;
    QLineEdit* m_search;
    QListView* m_list;
    RequestListModel* m_model;
    TrailingThrottle* m_throttle;
    Subscription m_storeWatch;
    std::optional<QPointF> m_dragFrom;
};

// The dashboard's last card (`ConnectionLogButton`): a tap opens the connection log in a draggable sheet.
class ConnectionLogButton final : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionLogButton(ProviderContainer& ref, QWidget* parent = nullptr);

    // Opens the sheet over the window (what a tap does).
    void open();

private:
    ProviderContainer& m_ref;
};

} // namespace velyn
