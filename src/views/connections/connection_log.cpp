/*
 * Shows the stored requests in a draggable sheet, newest first, with a host search and chips that
 * count and filter them by route. The store's listener only keeps the newest list and asks the
 * throttle; takeLatest() later moves it into m_requests and calls rebuild(). The query and filter
 * setters also end in rebuild(), which derives the chip counts, the label and the model's rows
 * from m_requests, m_query and m_filter, so those must be set before it runs. The route is read
 * from the chain text, and the row delegate paints straight from the model's records.
 */
#include "connections/connection_log.h"

#include "common/detached.h"
#include "l10n/app_localizations.h"
#include "logs/newest_first.h"
#include "state/app_state_providers.h"
#include "state/state_container.h"
#include "theme/color_ext.h"
#include "theme/svg_icon.h"
#include "theme/tavo_icons.h"
#include "theme/theme_manager.h"
#include "widgets/accessibility/accessibility.h"
#include "widgets/accessibility/choice_group_box.h"
#include "widgets/cards/tavo_card.h"
#include "widgets/scroll.h"
#include "widgets/sheets.h"
#include "widgets/trailing_throttle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace velyn {

namespace {

// Opaque 0xAARRGGBB values that stay the same in the light and dark themes, unlike primaryText().
constexpr QRgb kGrey = 0xFF667085;
constexpr QRgb kTitleBlue = 0xFF1677FF;

// The text scale is read on each call, so the painting code asks for its font anew in each paint
// instead of keeping one.
QFont logFont(qreal size, int weight) {
    TextStyle style;
    style.size = size;
    style.weight = weight;
    return style.font(appliedTextScale());
}

// Starts from the widget's own palette so that its other roles stay. A label draws with WindowText
// and a line edit with Text, so setting both serves either kind.
void setLogTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

// Picks the colour for the theme at the moment of the call. A caller that stores the result, such
// as a palette, has to fetch it again when the theme changes.
QColor primaryText() {
    return currentTheme().isDark() ? QColor::fromRgba(0xFFEEF2F7) : QColor::fromRgba(0xFF1B2430);
}

} // namespace

// Names keep their stored order: {"A", "B"} gives "A > B". The route tests, the filter and the
// second line of a row read this same text.
QString chainText(const TrackerInfo& info) {
    return QStringList(info.chains).join(QStringLiteral(" > "));
}

// A case-sensitive substring search over the whole chain decides: "REJECT-DROP" counts as
// rejected, while "direct" in lower case and an empty chain both count as proxy. A chain with both
// words is rejected, since that test comes first.
RouteKind routeKindOf(const TrackerInfo& info) {
    const QString text = chainText(info);
    if (text.contains(route_filter::reject))
        return RouteKind::rejected;
    if (text.contains(route_filter::direct))
        return RouteKind::direct;
    return RouteKind::proxy;
}

// Each request lands in exactly one counter, so the three add up to the size of the list.
RouteCounts countRoutes(const QList<TrackerInfo>& requests) {
    RouteCounts counts;
    for (const TrackerInfo& info : requests) {
        switch (routeKindOf(info)) {
        case RouteKind::proxy: ++counts.proxy; break;
        case RouteKind::direct: ++counts.direct; break;
        case RouteKind::rejected: ++counts.rejected; break;
        }
    }
    return counts;
}

// Keeps the order of the input. The query and the route filter must both let a request through; an
// empty query and an unset filter let everything pass.
QList<TrackerInfo> filterConnectionLog(const QList<TrackerInfo>& newestFirst, const QString& query,
                                       const std::optional<QString>& filter) {
    const QString lowerQuery = query.toLower();
    QList<TrackerInfo> shown;
    for (const TrackerInfo& info : newestFirst) {
        // Only the host is searched. A request without one, which the row titles by its
        // destination, matches no query but the empty one.
        if (!query.isEmpty() && !info.metadata.host.toLower().contains(lowerQuery))
            continue;
        if (filter) {
            const QString text = chainText(info);
            // The proxy filter does not look for the word "Proxy" in the chain. It keeps what is
            // neither direct nor rejected, so a chain of one node called "Node 1" passes.
            const bool keep = *filter == route_filter::proxy
                                  ? !text.contains(route_filter::direct) && !text.contains(route_filter::reject)
                                  : text.contains(*filter);
            if (!keep)
                continue;
        }
        shown.append(info);
    }
    return shown;
}

// ---- Row ------------------------------------------------------------------------------------------------

QColor ConnectionLogRow::chainColor(const TrackerInfo& info) {
    // The blank separator gives the same answer as the " > " of chainText(): neither word searched
    // for contains a blank or ">", so a match can't span two names. The bar therefore agrees with
    // routeKindOf().
    const QString text = QStringList(info.chains).join(QLatin1Char(' '));
    if (text.contains(route_filter::reject))
        return QColor::fromRgba(kRejected);
    if (text.contains(route_filter::direct))
        return QColor::fromRgba(kDirect);
    return QColor::fromRgba(kProxy);
}

// The port appears only in the fallback, where no host is known.
QString ConnectionLogRow::titleOf(const TrackerInfo& info) {
    if (!info.metadata.host.isEmpty())
        return info.metadata.host;
    return info.metadata.destinationIP + QLatin1Char(':') + info.metadata.destinationPort;
}

// One height for all rows is what allows the list to use setUniformItemSizes(true); a height that
// varies by row would break its layout.
QSize ConnectionLogRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), kHeight};
}

// Reads the whole record through TrackerInfoSource instead of item roles, so a model that does not
// implement it gets blank rows. That check returns before save(), which keeps save() and restore()
// paired.
void ConnectionLogRow::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* source = dynamic_cast<const TrackerInfoSource*>(index.model());
    if (!source)
        return;
    const TrackerInfo& info = source->trackerAt(index.row());
    const QRect row = option.rect;
    const QColor color = chainColor(info);
    // The view hands the same painter to the rows after this one, so pen, brush, font and render
    // hint have to be put back.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The 1 px divider under every row but the last.
    if (index.row() + 1 < index.model()->rowCount()) {
        QColor divider = currentTheme().scheme.outlineVariant;
        divider.setAlphaF(0.6f);
        // QRect::bottom() is top + height - 1. In a 64 px row starting at y 0 the line fills pixel
        // row 63, inside this row and clear of the next.
        painter->fillRect(QRect(row.left(), row.bottom(), row.width(), 1), divider);
    }
    // In a row from y 0 to 63 the centre is 31, so the bar runs from 13 to 49.
    const QRectF bar(row.left(), row.center().y() - 18, 4, 36);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    painter->drawRoundedRect(bar, 2, 2);

    // Text starts after the 4 px bar and a 12 px gap. In a row 320 px wide from x 0 that is x 16,
    // with 319 - 16 = 303 px for the title.
    const int left = row.left() + 4 + 12;
    const int width = row.right() - left;
    const QFont titleFont = logFont(15, 500);
    const QFontMetrics titleMetrics(titleFont);
    // Centres both text lines as one block: the title, a 4 px gap and a 16 px line. With a title
    // 20 px high and the centre at 31, the block starts at 31 - 20 = 11 and the second line at 35.
    const int top = row.center().y() - (titleMetrics.height() + 4 + 16) / 2;
    painter->setFont(titleFont);
    painter->setPen(primaryText());
    painter->drawText(QRect(left, top, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(titleOf(info), Qt::ElideRight, width));

    const QFont small = logFont(11, 600);
    const QFontMetrics smallMetrics(small);
    const int y = top + titleMetrics.height() + 4;
    const QString network = info.metadata.network.toUpper();
    painter->setFont(small);
    painter->setPen(QColor::fromRgba(kGrey));
    // Measured in the weight it is drawn in, because the chain's position is derived from this
    // width.
    const int networkWidth = smallMetrics.horizontalAdvance(network);
    painter->drawText(QRect(left, y, networkWidth, 16), Qt::AlignLeft | Qt::AlignVCenter, network);
    const QString chain = chainText(info);
    if (!chain.isEmpty()) {
        // The 8 px gap exists only after a network name. With a name 24 px wide and left at 16 the
        // chain starts at 48; without a name it starts at 16.
        const int chainLeft = left + networkWidth + (network.isEmpty() ? 0 : 8);
        const int chainWidth = row.right() - chainLeft;
        painter->setFont(logFont(11, 400));
        painter->setPen(color);
        // The chain uses a lighter weight than the network, so it is shortened with metrics of the
        // font now set on the painter, not with smallMetrics.
        painter->drawText(QRect(chainLeft, y, chainWidth, 16), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(painter->font()).elidedText(chain, Qt::ElideRight, chainWidth));
    }
    painter->restore();
}

// ---- Chip -----------------------------------------------------------------------------------------------

FilterChip::FilterChip(QString label, QColor color, QWidget* parent)
    : QAbstractButton(parent)
    , m_label(std::move(label))
    , m_color(color)
    , m_selection(std::chrono::milliseconds(200), this) {
    setCursor(Qt::PointingHandCursor);
    // The accessible name is the label alone, without the count.
    setAccessibleName(m_label);
    // Each step of the animation repaints the chip; paintEvent() reads the progress from
    // m_selection.
    connect(&m_selection, &motion::AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
}

QString FilterChip::chipText() const {
    return m_label + QLatin1Char(' ') + QString::number(m_count);
}

// A new count may need more digits, as from 9 to 10, so the layout is told to ask for sizeHint()
// again. An unchanged count costs neither layout nor paint.
void FilterChip::setCount(int count) {
    if (count == m_count)
        return;
    m_count = count;
    updateGeometry();
    update();
}

// The state flips at once and only the look trails behind through m_selection. m_selected is set
// before the announcement, so isChosen() already gives the new answer to whoever asks then.
void FilterChip::setSelected(bool selected) {
    if (selected == m_selected)
        return;
    m_selected = selected;
    announceStateChange(this);
    m_selection.animateTo(selected ? 1.0 : 0.0);
}

QSize FilterChip::sizeHint() const {
    const QFontMetrics metrics(logFont(11, 600));
    // Left padding 10, dot 6, gap 6, text and right padding 12: a text 40 px wide gives a chip of
    // 74 by 28. paintEvent() repeats these offsets, so change both together.
    return {10 + 6 + 6 + metrics.horizontalAdvance(chipText()) + 12, 28};
}

void FilterChip::paintEvent(QPaintEvent*) {
    // Runs from 0 (grey border and text, no fill) to 1 (chip colour, 15 % fill). Halfway the
    // fill's alpha is 0.075.
    const qreal t = m_selection.value();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel on each side keeps the 1 px border, which is centred on the edge, within the
    // widget. At a height of 28 the box is 27 high and the radius 13.5, so the ends are half
    // circles.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = m_color;
    fill.setAlphaF(float(0.15 * t));
    const QColor border = lerpColor(QColor::fromRgba(0xFFE3E8EF), m_color, t);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, std::min(20.0, box.height() / 2), std::min(20.0, box.height() / 2));
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(QPointF(10 + 3, height() / 2.0), 3, 3);
    painter.setFont(logFont(11, 600));
    painter.setPen(lerpColor(QColor::fromRgba(kGrey), m_color, t));
    painter.drawText(QRect(10 + 6 + 6, 0, width() - 22, height()), Qt::AlignLeft | Qt::AlignVCenter, chipText());
}

// ---- Sheet ----------------------------------------------------------------------------------------------

namespace {

// The search field's frame: the search icon before the text, a fill and no outline.
class SearchBox final : public QWidget {
public:
    // Adding the field to the layout makes it a child of this box. Its stretch of 1 gives it the
    // width the icon leaves.
    explicit SearchBox(QLineEdit* field) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 0, 12, 0);
        row->setSpacing(8);
        auto* icon = new SvgIcon(withSize(TavoIcons::search(), 18));
        row->addWidget(icon);
        row->addWidget(field, 1);
        setFixedHeight(42);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Visible behind the text because the field's own base colour is set to transparent.
        painter.setBrush(currentTheme().isDark() ? QColor::fromRgba(0xFF222836) : QColor::fromRgba(0xFFF3F6FA));
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }

private:
    // Takes the icon by value, so only the copy gets the new size.
    static IconSvg withSize(IconSvg icon, qreal size) {
        icon.size = size;
        return icon;
    }
};

} // namespace

// Builds the widgets from top to bottom, then fills them. The first rebuild() uses the chips, the
// count label and the model, so it has to come after all of them.
ConnectionLogView::ConnectionLogView(ProviderContainer& ref, DraggableSheetLayer* sheet, QWidget* parent)
    : QWidget(parent)
    , m_sheet(sheet)
    , m_throttle(new TrailingThrottle(kRefreshWindow, [this] { takeLatest(); }, this)) {
    setObjectName(QStringLiteral("connectionLogView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 0);
    column->setSpacing(0);
    // Matches paintEvent(): the bar is 5 px high and starts at the top margin of 10, and 12 px of
    // space follow before the title at 27.
    column->addSpacing(5 + 12); // the grab bar, painted

    m_title = new QLabel(QStringLiteral("连接"));
    markAsTitle(m_title);
    m_title->setFont(logFont(12, 600));
    setLogTextColor(m_title, QColor::fromRgba(kTitleBlue));
    column->addWidget(m_title);
    column->addSpacing(10);

    m_count = new QLabel;
    m_count->setObjectName(QStringLiteral("connectionLogCount"));
    m_count->setTextFormat(Qt::PlainText);
    m_count->setFont(logFont(12, 400));
    setLogTextColor(m_count, QColor::fromRgba(kGrey));
    column->addWidget(m_count);
    column->addSpacing(8);

    // The chips are one set of choices, read under the sheet's title.
    auto* chipRow = new ChoiceGroupBox(QBoxLayout::LeftToRight, 8, QAccessible::Grouping, m_title);
    chipRow->setObjectName(QStringLiteral("connectionLogFilters"));
    QBoxLayout* chips = chipRow->lineup();
    m_proxyChip = new FilterChip(QStringLiteral("代理"), QColor::fromRgba(ConnectionLogRow::kProxy));
    m_directChip = new FilterChip(QStringLiteral("直连"), QColor::fromRgba(ConnectionLogRow::kDirect));
    m_rejectChip = new FilterChip(QStringLiteral("拦截"), QColor::fromRgba(ConnectionLogRow::kRejected));
    auto* choices = new ChoiceButtons(this);
    for (auto [chip, value] : {std::pair{m_proxyChip, route_filter::proxy}, std::pair{m_directChip, route_filter::direct},
                               std::pair{m_rejectChip, route_filter::reject}}) {
        chips->addWidget(chip);
        choices->addButton(chip);
        // The handler copies the value, as the loop's own pair is gone by the time of a click.
        connect(chip, &QAbstractButton::clicked, this, [this, value = value] { toggleFilter(value); });
    }
    chips->addStretch(1);
    column->addWidget(chipRow);
    column->addSpacing(10);

    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("connectionLogSearch"));
    m_search->setFrame(false);
    m_search->setPlaceholderText(QStringLiteral("按域名搜索…"));
    m_search->setAccessibleName(m_search->placeholderText());
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = m_search->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, primaryText());
    m_search->setPalette(palette);
    connect(m_search, &QLineEdit::textChanged, this, &ConnectionLogView::setQuery);
    column->addWidget(new SearchBox(m_search));
    column->addSpacing(6);

    m_list = new QListView;
    m_list->setAccessibleName(m_title->text());
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With the viewport unfilled, what the sheet paints behind the list can show through.
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAttribute(Qt::WA_TranslucentBackground);
    CommonScrollBar::install(*m_list);
    m_model = new RequestListModel(m_list);
    m_list->setModel(m_model);
    // Model and delegate have the list as parent, since neither setModel() nor setItemDelegate()
    // takes ownership.
    m_list->setItemDelegate(new ConnectionLogRow(m_list));
    column->addWidget(m_list, 1);

    // The present list is shown directly, without waiting for the throttle or for a first change
    // in the store.
    const FixedList<TrackerInfo> current = ref.read(requestsProvider);
    m_latest = current;
    m_requests = current.list();
    rebuild(true);
    // Stores the newest value and leaves the work to takeLatest(), so a burst of changes within
    // the window leads to one comparison and at most one rebuild.
    m_storeWatch = ref.listen(requestsProvider, [this](const FixedList<TrackerInfo>&, const FixedList<TrackerInfo>& next) {
        m_latest = next;
        m_throttle->request();
    });
    // The field's palette holds a copy of the text colour, so it is set again here. Code that
    // reads the theme while painting needs just the repaint.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        QPalette p = m_search->palette();
        p.setColor(QPalette::Text, primaryText());
        m_search->setPalette(p);
        update();
    });
}

ConnectionLogView::~ConnectionLogView() = default;

// Null for a value other than the three filter constants. rebuild() calls through the result, so
// toggleFilter() must be given one of those three.
FilterChip* ConnectionLogView::chip(const QString& value) const {
    if (value == route_filter::proxy)
        return m_proxyChip;
    if (value == route_filter::direct)
        return m_directChip;
    if (value == route_filter::reject)
        return m_rejectChip;
    return nullptr;
}

// Works in both directions. Typing arrives through textChanged; a call from code writes the text
// into the field, whose signal calls back here and stops at the first check, because m_query is
// already set.
void ConnectionLogView::setQuery(const QString& query) {
    if (query == m_query)
        return;
    m_query = query;
    // Skipped for typed text: setText() would move the cursor to the end.
    if (m_search->text() != query)
        m_search->setText(query);
    rebuild(true);
}

// One filter holds at a time. From "Proxy", a tap on "DIRECT" replaces it and a second tap on
// "DIRECT" clears it.
void ConnectionLogView::toggleFilter(const QString& value) {
    if (m_filter == value)
        m_filter.reset();
    else
        m_filter = value;
    rebuild(true);
}

// Runs when the throttle fires. It compares contents, so a store that ends the window with the
// same requests causes no rebuild. It passes false because only the data changed; a new query or
// filter passes true.
void ConnectionLogView::takeLatest() {
    if (!m_latest)
        return;
    QList<TrackerInfo> latest = m_latest->list();
    if (latest == m_requests)
        return;
    m_requests = std::move(latest);
    rebuild(false);
}

void ConnectionLogView::rebuild(bool reset) {
    QList<TrackerInfo> newestFirst(m_requests.crbegin(), m_requests.crend());
    // Counted before filtering: the chips cover all requests, while the label below counts just
    // those listed.
    const RouteCounts counts = countRoutes(newestFirst);
    m_proxyChip->setCount(counts.proxy);
    m_directChip->setCount(counts.direct);
    m_rejectChip->setCount(counts.rejected);
    for (FilterChip* chip : {m_proxyChip, m_directChip, m_rejectChip})
        chip->setSelected(false);
    if (m_filter)
        chip(*m_filter)->setSelected(true);

    // The model holds the shown requests oldest first, as the store does, and lists them newest first.
    QList<TrackerInfo> shown = filterConnectionLog(newestFirst, m_query, m_filter);
    // With a, b, c stored, newestFirst is c, b, a; if the filter drops b, c, a remains and is
    // turned back into a, c for the model.
    std::reverse(shown.begin(), shown.end());
    // The size is read before the next statement moves the list away.
    m_count->setText(QStringLiteral("共 ") + QString::number(shown.size()) + QStringLiteral(" 条"));
    m_model->showItems(std::move(shown), reset);
}

void ConnectionLogView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    const QRectF box(rect());
    panel.addRoundedRect(box, 20, 20);
    panel.addRect(box.adjusted(0, 20, 0, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(currentTheme().isDark() ? QColor::fromRgba(0xFF1A1F29) : QColor(Qt::white));
    painter.drawPath(panel.simplified());
    painter.setBrush(QColor::fromRgba(0xFF98A2B3));
    // Centred: in a sheet 400 px wide it spans x 182 to 218.
    painter.drawRoundedRect(QRectF(width() / 2.0 - 18, 10, 36, 5), 2.5, 2.5);
}

// Dragging the top of the sheet (above the list) moves the sheet.
void ConnectionLogView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_dragFrom = event->globalPosition();
    QWidget::mousePressEvent(event);
}

void ConnectionLogView::mouseMoveEvent(QMouseEvent* event) {
    // A move event has no causing button, so the held ones are checked with buttons(). The sheet
    // may be null, in which case dragging does nothing.
    if (m_dragFrom && m_sheet && (event->buttons() & Qt::LeftButton)) {
        // Global coordinates, because the widget itself moves with the sheet. Each event passes on
        // the distance since the one before: from y 500 to 510 to 530 gives 10, then 20.
        const qreal dy = event->globalPosition().y() - m_dragFrom->y();
        m_dragFrom = event->globalPosition();
        m_sheet->dragBy(dy);
    }
    QWidget::mouseMoveEvent(event);
}

// ---- Button ---------------------------------------------------------------------------------------------

namespace {

// The card's content: the icon tile, the title and the chevron, painted in the theme's colours.
class ConnectionLogCardRow final : public QWidget {
public:
    ConnectionLogCardRow() {
        setFixedHeight(38);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Theme and language changes need no more than a repaint, as paintEvent() reads colours
        // and title afresh.
        connect(&ThemeManager::instance(), &ThemeManager::changed, this, qOverload<>(&QWidget::update));
        connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this, [this] { update(); });
    }

    QSize sizeHint() const override { return {240, 38}; }

protected:
    void paintEvent(QPaintEvent*) override {
        const TavoTheme& theme = currentTheme();
        const bool dark = theme.isDark();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half of the 0.7 px border so that its outer edge stays within 38 by 38.
        const QRectF tile(0.35, 0.35, 38 - 0.7, 38 - 0.7);
        painter.setPen(QPen(dark ? QColor::fromRgba(0xFF262D3A) : QColor::fromRgba(0xFFD3DAE4), 0.7));
        painter.setBrush(theme.selectedTint);
        painter.drawRoundedRect(tile, 10, 10);
        const qreal dpr = devicePixelRatioF();
        IconSvg log = TavoIcons::log(theme.seed);
        // The factor is the wanted device pixels over the icon's own size: with a pixel ratio of 2
        // and a size of 24 it is 2 * 18 / 24 = 1.5. The empty source rectangle stands for the
        // whole pixmap.
        painter.drawPixmap(QRectF(10, 10, 18, 18), renderIcon(log, dpr * 18.0 / log.size), QRectF());
        IconSvg chevron = TavoIcons::chevronRight(theme.muted);
        const qreal c = 20;
        painter.drawPixmap(QRectF(width() - c, (height() - c) / 2, c, c), renderIcon(chevron, dpr * c / chevron.size),
                           QRectF());
        painter.setFont(logFont(16, 600));
        painter.setPen(primaryText());
        // The tile and a 12 px gap on the left, the chevron and 8 px on the right: a card row 240
        // px wide leaves 162 px for the title.
        const QRect text(38 + 12, 0, width() - 38 - 12 - int(c) - 8, height());
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(appLocalizations().connectionLog(), Qt::ElideRight,
                                                          text.width()));
    }
};

} // namespace

ConnectionLogButton::ConnectionLogButton(ProviderContainer& ref, QWidget* parent)
    : QWidget(parent)
    , m_ref(ref) {
    setObjectName(QStringLiteral("connectionLogButton"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TavoCard(new ConnectionLogCardRow, QMargins(16, 14, 16, 14), [this] { open(); }));
}

// The builder captures the container and not the button, so it does not depend on the button still
// existing. The container has to outlive the sheet.
void ConnectionLogButton::open() {
    ProviderContainer& ref = m_ref;
    runDetached(showDraggableSheetAny(*this, [&ref](DraggableSheetLayer& sheet) -> QWidget* {
                    return new ConnectionLogView(ref, &sheet);
                }),
                QStringLiteral("connection log"));
}

} // namespace velyn

#include "moc_connection_log.cpp"
