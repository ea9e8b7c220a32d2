/*
 * Builds two cards, each two grid rows high: total traffic as a donut with a legend and two figure
 * lines, and speed samples as a line chart with the newest speed in the header. Both constructors
 * create the widgets, call applyTheme and only then watch the state container, so a callback finds
 * every widget in place. New values pass through showTraffic or showSamples to the child widgets.
 * applyTheme runs again on a theme or language change and renews colours, fonts and translated
 * titles.
 */
#include "figures/traffic_cards.h"

#include "common/extensions.h"
#include "common/view_constants.h"
#include "figures/figure_line.h"
#include "figures/figure_math.h"
#include "figures/figure_services.h"
#include "l10n/app_localizations.h"
#include "quick/card_frame.h"
#include "quick/card_glyphs.h"
#include "state/app_state_providers.h"
#include "theme/theme_manager.h"
#include "widgets/cards/common_card.h"
#include "widgets/cards/info_header.h"
#include "widgets/cards/tooltip_text.h"
#include "widgets/charts/donut_chart.h"
#include "widgets/charts/line_chart.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velyn {

namespace {

constexpr QSizeF kSwatch{20, 8};
constexpr qreal kSwatchRadius = 3;
constexpr qreal kSwatchGap = 4;
// What the legend needs beside its wider label: the swatch and its gap.
constexpr qreal kLegendRoom = 24;
constexpr qreal kArrowSize = 14;
constexpr int kDonutGap = 12;
constexpr int kLineGap = 4;
constexpr std::chrono::milliseconds kDonutDuration{300};

// Only the top margin varies: TrafficUsage passes 8, while NetworkSpeed passes 0 because its
// column spacing already parts the chart from the header.
QMargins bodyMargins(int top) {
    const QMarginsF insets = baseInfoEdgeInsets();
    return {int(insets.left()), top, int(insets.right()), int(insets.bottom())};
}

} // namespace

// ---- TrafficLegend
// -----------------------------------------------------------------------------------------

TrafficLegend::TrafficLegend(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TrafficLegend::setEntries(QList<Entry> entries) {
    m_entries = std::move(entries);
    update();
}

// Measures with the same font and text scale as paintEvent, so the answer holds for what would be
// drawn. A widest label of 50 needs 50 + 24 = 74 pixels; at a width of 73 the legend does not fit.
bool TrafficLegend::fits() const {
    const QFontMetricsF metrics(currentTheme().textTheme.bodySmall.font(ThemeManager::instance().textScale()));
    qreal widest = 0;
    for (const Entry& entry : m_entries)
        widest = std::max(widest, metrics.horizontalAdvance(entry.label));
    return widest + kLegendRoom <= width();
}

void TrafficLegend::paintEvent(QPaintEvent*) {
    // The legend is painted whole or not at all, so no label is cut. The test for an empty list
    // also keeps the gap count below from becoming -1.
    if (m_entries.isEmpty() || !fits())
        return;
    const TavoTheme& theme = currentTheme();
    const QFont font = theme.textTheme.bodySmall.font(ThemeManager::instance().textScale());
    const QFontMetricsF metrics(font);
    const qreal lineHeight = std::max(metrics.height(), kSwatch.height());
    const qreal gap = 6;
    // Gaps stand only between entries. Two lines of 16 take 32 + 6 = 38, so in a height of 80 the
    // first starts at 21 and the second at 21 + 16 + 6 = 43.
    const qreal total = lineHeight * m_entries.size() + gap * (m_entries.size() - 1);
    qreal top = (height() - total) / 2;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    for (const Entry& entry : m_entries) {
        const QRectF swatch(0, top + (lineHeight - kSwatch.height()) / 2, kSwatch.width(), kSwatch.height());
        QPainterPath shape;
        shape.addRoundedRect(swatch, kSwatchRadius, kSwatchRadius);
        painter.fillPath(shape, entry.color);
        painter.setPen(theme.scheme.onSurfaceVariant);
        const qreal textLeft = kSwatch.width() + kSwatchGap;
        painter.drawText(QRectF(textLeft, top, width() - textLeft, lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, entry.label);
        top += lineHeight + gap;
    }
}

// ---- TrafficUsage
// ------------------------------------------------------------------------------------------

// The donut, square and as high as the row, with the legend in the width left.
class TrafficUsage::DonutRow final : public QWidget {
public:
    DonutRow(DonutChart* chart, TrafficLegend* legend)
        : m_chart(chart)
        , m_legend(legend) {
        // The chart and the legend are made without a parent; from here the row owns them and Qt
        // deletes them with it, so the two pointers are plain references.
        chart->setParent(this);
        legend->setParent(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    QSize sizeHint() const override { return {200, 80}; }
    // Lets the column shrink the row below its hint; the geometry is worked out from the real size
    // in resizeEvent.
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    // Places both children by hand, as the row has no layout. At 200 by 80 the chart is an 80
    // pixel square and the legend starts at 92 with a width of 108. At 60 by 80 the chart is 60
    // wide and starts 10 down; the legend's width is held at 0, and fits() then keeps it
    // unpainted.
    void resizeEvent(QResizeEvent*) override {
        const int side = std::min(width(), height());
        m_chart->setGeometry(0, (height() - side) / 2, side, side);
        const int left = side + kDonutGap;
        m_legend->setGeometry(left, 0, std::max(0, width() - left), height());
    }

private:
    DonutChart* m_chart;
    TrafficLegend* m_legend;
};

TrafficUsage::TrafficUsage(FigureCardServices& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services) {
    m_chart = new DonutChart;
    m_chart->setDuration(kDonutDuration);
    m_legend = new TrafficLegend;
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(bodyMargins(8));
    column->setSpacing(kLineGap);
    // The stretch of 1 gives the donut the height left over by the two lines, whose vertical size
    // policy is fixed.
    column->addWidget(new DonutRow(m_chart, m_legend), 1);
    m_upload = new FigureLine(FigureLine::UnitPlace::end, 4, body);
    m_upload->setObjectName(QStringLiteral("upload"));
    m_download = new FigureLine(FigureLine::UnitPlace::end, 4, body);
    m_download->setObjectName(QStringLiteral("download"));
    column->addWidget(m_upload);
    column->addWidget(m_download);

    CommonCard::Options options;
    options.info = Info{appLocalizations().trafficUsage(), &card_glyphs::dataSaver};
    m_card = new CommonCard(body, std::move(options), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
    keepGridHeight(*this, 2);

    // Also fills the chart and both lines from m_traffic, so the card has figures before the watch
    // reports a total.
    applyTheme();
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, &TrafficUsage::applyTheme);
    // The callback uses this, so the subscription is kept in a member and does not outlast the
    // card.
    m_watch = services.ref().watch(totalTrafficProvider, [this](const Traffic& traffic) { showTraffic(traffic); });
}

TrafficUsage::~TrafficUsage() = default;

// Asked from the current theme at each call and not stored, so the slice, the arrow and the legend
// swatch get the same colour after a theme change.
QColor TrafficUsage::uploadColor() {
    return ThemeManager::instance().commonTheme().darken3PrimaryContainer();
}

QColor TrafficUsage::downloadColor() {
    return ThemeManager::instance().commonTheme().darken2SecondaryContainer();
}

void TrafficUsage::showTraffic(const Traffic& traffic) {
    // Kept so that applyTheme can draw the same figures again in new colours.
    m_traffic = traffic;
    m_chart->setData({DonutChartData(double(traffic.up), uploadColor()),
                      DonutChartData(double(traffic.down), downloadColor())});
    // The parameter hides the function of the same name, so the call needs the namespace in front.
    const TrafficShow up = velyn::traffic(double(traffic.up));
    const TrafficShow down = velyn::traffic(double(traffic.down));
    m_upload->setTexts(up.value, up.unit);
    m_download->setTexts(down.value, down.unit);
}

void TrafficUsage::applyTheme() {
    const TavoTheme& theme = currentTheme();
    const TextStyle value = theme.textTheme.bodyMedium.withColor(theme.scheme.onSurface);
    for (FigureLine* line : {m_upload, m_download})
        line->setStyle(value, value.toLighter());
    // The colour is part of the icon, so a new theme needs new icons; FigureLine drops its
    // rendered pixmap when the icon differs.
    m_upload->setIcon(TavoIcons::arrowUp(uploadColor(), kArrowSize));
    m_download->setIcon(TavoIcons::arrowDown(downloadColor(), kArrowSize));
    const AppLocalizations& texts = appLocalizations();
    m_legend->setEntries({{texts.upload(), uploadColor()}, {texts.download(), downloadColor()}});
    // The card makes the header from its options, and the pointer is tested before use.
    if (InfoHeader* header = m_card->header())
        header->title()->setText(texts.trafficUsage());
    // The slices take the new colours with the figures they show.
    showTraffic(m_traffic);
}

void TrafficUsage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        applyTheme();
}

// ---- NetworkSpeed
// ------------------------------------------------------------------------------------------

NetworkSpeed::NetworkSpeed(FigureCardServices& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_speed = new QLabel;
    m_speed->setObjectName(QStringLiteral("speed"));
    // Without a fixed format a QLabel guesses from the text whether it is rich text.
    m_speed->setTextFormat(Qt::PlainText);
    QMarginsF padding = baseInfoEdgeInsets();
    // The column's spacing of 8 already parts the header from the chart, so a bottom padding would
    // add to it.
    padding.setBottom(0);
    // Made here and not through the card's options, because the header also carries the speed
    // label; the card therefore gets empty options below.
    m_header = new InfoHeader(Info{appLocalizations().networkSpeed(), &card_glyphs::speed}, {m_speed}, padding,
                              body);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(m_header);

    m_chart = new LineChart(body);
    m_chart->setDuration(std::chrono::milliseconds(0));
    // A new sample repaints the chart and the speed text, nothing else on the dashboard; the card takes no
    // press, so the pointer passes through the chart.
    m_chart->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* chartBox = new QVBoxLayout;
    chartBox->setContentsMargins(bodyMargins(0));
    chartBox->addWidget(m_chart);
    // The chart takes all the height that the fixed header leaves.
    column->addLayout(chartBox, 1);

    m_card = new CommonCard(body, CommonCard::Options{}, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
    keepGridHeight(*this, 2);

    applyTheme();
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, &NetworkSpeed::applyTheme);
    m_watch = services.ref().watch(trafficsProvider, [this](const FixedList<Traffic>& samples) {
        showSamples(samples.list());
    });
}

NetworkSpeed::~NetworkSpeed() = default;

// Samples with speeds 5 and 9 show the text of the second and the points (0, 0), (1, 0), (2, 5),
// (3, 9). An empty list shows the text of a default Traffic and the baseline alone.
void NetworkSpeed::showSamples(const QList<Traffic>& samples) {
    m_speed->setText(lastTraffic(samples).speedText());
    m_points = speedPoints(samples);
    m_chart->setPoints(m_points);
}

void NetworkSpeed::applyTheme() {
    const TavoTheme& theme = currentTheme();
    QColor color = theme.scheme.onSurfaceVariant;
    // The alpha goes into a local copy, so the theme's own colour stays opaque for other users.
    color.setAlphaF(0.8f);
    m_speed->setFont(theme.textTheme.bodySmall.font(ThemeManager::instance().textScale()));
    // Only the text colour is replaced; the label's other palette entries stay as they are.
    QPalette colors = m_speed->palette();
    colors.setColor(QPalette::WindowText, color);
    m_speed->setPalette(colors);
    m_chart->setColor(theme.scheme.primary);
    // No null test is needed here, since the constructor always makes this header itself.
    m_header->title()->setText(appLocalizations().networkSpeed());
}

void NetworkSpeed::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        applyTheme();
}

} // namespace velyn

#include "moc_traffic_cards.cpp"
