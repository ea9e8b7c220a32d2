/*
 * Draws a title above a two-by-two grid of figures that stay current with the app's state. A
 * change of run time or of total traffic calls refreshFigures(), which reads both providers afresh
 * and hands finished strings to the cards; a card repaints only when its string differs. Positions
 * are computed by hand in place(), without a layout, from the same height helpers that
 * heightForWidth() adds up, so a change to one of those helpers moves the requested size and the
 * panels together.
 */
#include "dashboard/cards/statistics_view.h"

#include "common/extensions.h"
#include "common/utils.h"
#include "dashboard/cards/card_services.h"
#include "dashboard/cards/card_style.h"
#include "l10n/app_localizations.h"
#include "models/traffic_show.h"
#include "state/app_state_providers.h"
#include "state/state_container.h"
#include "theme/theme_manager.h"
#include "theme/typography.h"
#include "widgets/cards/tavo_card.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace velyn {

namespace {

// The metrics shared by measuring and painting. `padding` is left, top, right, bottom, so a panel
// has 2 px more room below its value than above its label.
struct StatStyle {
    static constexpr QMargins padding{14, 14, 14, 16};
    static constexpr qreal icon = 14;
    static constexpr qreal iconGap = 6;
    static constexpr qreal labelSize = 11;
    static constexpr int labelWeight = 600;
    static constexpr qreal valueGap = 10;
    static constexpr qreal valueSize = 18;
    static constexpr int valueWeight = 500;
    static constexpr int titleGap = 12;
    static constexpr QRgb durationColor = 0xFF1677FF;
    static constexpr QRgb uploadColor = 0xFFD18B2A;
    static constexpr QRgb downloadColor = 0xFF5E7259;
    static constexpr QRgb totalColor = 0xFF667085;
};

QString trafficText(qint64 bytes) {
    return show(traffic(double(bytes)));
}

// Rounded up so that a fractional font height never cuts the line. sizeHint() and paintEvent()
// both use it, which keeps the painted value within the height the card asked for.
int valueHeight() {
    return int(
        std::ceil(QFontMetricsF(cards::monoFont(StatStyle::valueSize, StatStyle::valueWeight)).height()));
}

} // namespace

// ---- A figure
// ------------------------------------------------------------------------------------------------------

StatCard::StatCard(IconBuilder icon, QString label, QColor color, QWidget* parent)
    : QWidget(parent)
    , m_icon(std::move(icon))
    , m_label(std::move(label))
    , m_color(color) {
    // It lies within its panel's padding, on the panel's plain fill: painting that fill itself, it repaints
    // alone when its figure changes every second, not the panel, its shadow and the view under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void StatCard::setLabel(QString label) {
    m_label = std::move(label);
    update();
}

// refreshFigures() sets all four values whenever one source changes, so the comparison spares the
// cards whose text stayed the same a repaint.
void StatCard::setValue(QString value) {
    if (value == m_value)
        return;
    m_value = std::move(value);
    update();
}

// The icon row and the gap take 14 + 10 = 24 px, and the value's line comes on top of that.
QSize StatCard::sizeHint() const {
    return {120, int(StatStyle::icon + StatStyle::valueGap) + valueHeight()};
}

// Only the width may shrink: both texts are elided to the width they get, but nothing adapts to a
// lower height.
QSize StatCard::minimumSizeHint() const {
    return {40, sizeHint().height()};
}

void StatCard::paintEvent(QPaintEvent*) {
    const cards::CardPalette palette = cards::CardPalette::current();
    QPainter painter(this);
    // With WA_OpaquePaintEvent Qt does not clear the widget first, so this fill must cover the
    // whole rectangle before anything else is drawn, or old text would show through.
    painter.fillRect(rect(), TavoCard::fillColor(currentTheme()));
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    cards::paintIcon(painter, m_icon(m_color, StatStyle::icon), area.topLeft());
    const QFont labelFont = cards::cardFont(StatStyle::labelSize, StatStyle::labelWeight);
    // The label starts 14 + 6 = 20 px in, and its box is as tall as the icon, so centring it
    // vertically lines the two up.
    const qreal left = StatStyle::icon + StatStyle::iconGap;
    const QRectF label(area.left() + left, area.top(), area.width() - left, StatStyle::icon);
    painter.setFont(labelFont);
    painter.setPen(palette.muted);
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     cards::elidedLine(m_label.toUpper(), labelFont, label.width()));

    const QFont valueFont = cards::monoFont(StatStyle::valueSize, StatStyle::valueWeight);
    const QRectF value(area.left(), area.top() + StatStyle::icon + StatStyle::valueGap, area.width(),
                       valueHeight());
    painter.setFont(valueFont);
    painter.setPen(palette.primaryText);
    painter.drawText(value, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     cards::elidedLine(m_value, valueFont, value.width()));
}

// ---- The view
// ------------------------------------------------------------------------------------------------------

StatisticsView::StatisticsView(DashboardCardServices& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services) {
    setObjectName(QStringLiteral("statisticsView"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Adapts a generic lambda to the IconBuilder signature. `make` is captured by value because
    // the builder is kept by the card and called at every paint, long after this constructor ends.
    const auto builder = [](auto make) -> IconBuilder {
        return [make](std::optional<QColor> color, std::optional<qreal> size) { return make(color, size); };
    };
    // The Figure values index both arrays, and place() turns the same index into a grid cell, so
    // reordering the enum also moves the panels. Labels start empty and are filled by
    // refreshLabels() below.
    m_figures[duration] = new StatCard(builder([](auto c, auto s) { return TavoIcons::clock(c, s); }), {},
                                       QColor::fromRgba(StatStyle::durationColor));
    m_figures[upload] = new StatCard(builder([](auto c, auto s) { return TavoIcons::arrowUp(c, s); }), {},
                                     QColor::fromRgba(StatStyle::uploadColor));
    m_figures[download] = new StatCard(builder([](auto c, auto s) { return TavoIcons::arrowDown(c, s); }), {},
                                       QColor::fromRgba(StatStyle::downloadColor));
    m_figures[total] = new StatCard(builder([](auto c, auto s) { return TavoIcons::activity(c, s); }), {},
                                    QColor::fromRgba(StatStyle::totalColor));
    for (size_t i = 0; i < m_figures.size(); ++i)
        m_panels[i] = new TavoCard(m_figures[i], StatStyle::padding, {}, this);

    ProviderContainer& ref = services.ref();
    m_subscriptions.push_back(
        ref.listen(runTimeProvider,
                   [this](const std::optional<qint64>&, const std::optional<qint64>&) { refreshFigures(); }));
    m_subscriptions.push_back(
        ref.listen(totalTrafficProvider, [this](const Traffic&, const Traffic&) { refreshFigures(); }));
    // The title is looked up while painting and belongs to no card, so the view needs its own
    // repaint besides the new labels.
    connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this, [this] {
        refreshLabels();
        update();
    });
    // The title's height depends on the text scale. place() is called directly because a resize
    // event comes only if the view's size really changes.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        updateGeometry();
        place();
        update();
    });
    refreshLabels();
    refreshFigures();
}

StatisticsView::~StatisticsView() = default;

QString StatisticsView::title() const {
    return appLocalizations().statisticsTitle();
}

void StatisticsView::refreshLabels() {
    const AppLocalizations& texts = appLocalizations();
    m_figures[duration]->setLabel(texts.duration());
    m_figures[upload]->setLabel(texts.upload());
    m_figures[download]->setLabel(texts.download());
    m_figures[total]->setLabel(texts.total());
}

// The total is summed in bytes and then formatted, not put together from the two shown texts: 1000
// up and 3000 down are formatted as 4000.
void StatisticsView::refreshFigures() {
    ProviderContainer& ref = m_services.ref();
    const Traffic traffic = ref.read(totalTrafficProvider);
    m_figures[duration]->setValue(getTimeText(ref.read(runTimeProvider)));
    m_figures[upload]->setValue(trafficText(traffic.up));
    m_figures[download]->setValue(trafficText(traffic.down));
    m_figures[total]->setValue(trafficText(traffic.up + traffic.down));
}

int StatisticsView::titleHeight() const {
    return int(std::ceil(TavoTypography::title3().lineHeight(ThemeManager::instance().textScale())));
}

// One card can stand for all four, since a card's height comes from shared metrics and not from
// its label or value. With a value line of 24 px a panel is 14 + 48 + 16 = 78 px high.
int StatisticsView::panelHeight() const {
    return StatStyle::padding.top() + m_figures[0]->sizeHint().height() + StatStyle::padding.bottom();
}

// The width is ignored because the grid keeps two columns at any width and texts are elided, not
// wrapped. With a title of 28 px and panels of 78 px the result is 28 + 12 + 156 + 12 = 208 px,
// plus the shadow room above and below.
int StatisticsView::heightForWidth(int) const {
    const QMargins room = TavoCard::kShadowRoom;
    return room.top() + titleHeight() + StatStyle::titleGap + 2 * panelHeight() + kGap + room.bottom();
}

QSize StatisticsView::sizeHint() const {
    const int width = std::max(this->width(), 320);
    return {width, heightForWidth(width)};
}

QSize StatisticsView::minimumSizeHint() const {
    return {200, heightForWidth(200)};
}

void StatisticsView::place() {
    const QMargins room = TavoCard::kShadowRoom;
    const int inner = width() - room.left() - room.right();
    // The division drops an odd pixel: with an inner width of 301 the first column is (301 - 12) /
    // 2 = 144 px wide and the second 301 - 144 - 12 = 145 px.
    const int panelWidth = std::max(0, (inner - kGap) / 2);
    const int panelHeight = this->panelHeight();
    const int top = room.top() + titleHeight() + StatStyle::titleGap;
    for (int i = 0; i < 4; ++i) {
        // Cells fill row by row: index 2, the download, gives column 0 and row 1.
        const int column = i % 2;
        const int row = i / 2;
        // The second column takes what the first leaves, so the right edges line up at odd widths.
        const int x = room.left() + column * (panelWidth + kGap);
        const int w = column == 0 ? panelWidth : inner - panelWidth - kGap;
        const int y = top + row * (panelHeight + kGap);
        // The computed rectangle is the visible panel. The widget is larger by the shadow room on
        // each side, so the gap is measured between panels and not between widgets, and the first
        // one starts at the view's left edge.
        m_panels[size_t(i)]->setGeometry(QRect(x, y, w, panelHeight).marginsAdded(room));
    }
}

void StatisticsView::resizeEvent(QResizeEvent*) {
    place();
}

void StatisticsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QMargins room = TavoCard::kShadowRoom;
    const qreal scale = ThemeManager::instance().textScale();
    painter.setFont(TavoTypography::title3().font(scale));
    painter.setPen(cards::CardPalette::current().primaryText);
    // The same margins and height as in place(), so the title starts level with the first column
    // and ends one titleGap above the panels.
    const QRectF title(room.left(), room.top(), width() - room.left() - room.right(), titleHeight());
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, this->title());
}

} // namespace velyn

#include "moc_statistics_view.cpp"
