/*
 * Gathers the proxy's groups, the chosen node, the run state, the core status, the IP lookup and
 * quick connect's two flags into two lines of text, a colour and a flag, and paints them as one
 * tappable row. A change in one of these sources leads to rebuild(), which reads them afresh,
 * passes them through nodeCardText() and keeps the result in m_text. The inner Content widget
 * holds no text itself: it reads m_text while painting, so m_text has to be set before update() is
 * called. A tap travels from the TavoCard to open() and on to the callback given at construction.
 */
#include "dashboard/node_selection_card.h"

#include "common/country_flag.h"
#include "dashboard/dashboard_actions.h"
#include "dashboard/dashboard_style.h"
#include "l10n/app_localizations.h"
#include "proxies/node_list_rules.h"
#include "state/app_state_providers.h"
#include "state/derived_providers.h"
#include "state/network_detection.h"
#include "theme/svg_icon.h"
#include "theme/tavo_icons.h"
#include "theme/theme_manager.h"
#include "widgets/accessibility/accessibility.h"
#include "widgets/accessibility/choices.h"
#include "widgets/cards/tavo_card.h"
#include "widgets/symbol_text.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velyn {

// ---- Rules ------------------------------------------------------------------------------------------------

NodeCardText nodeCardText(const NodeCardInputs& in) {
    const AppLocalizations& texts = appLocalizations();
    NodeCardText out;
    const QString none = texts.noNodeSelected();
    const QString node = in.node.value_or(none);
    // A node "HK 1" chosen by hand shows as just that. With automatic choice it becomes the bolt,
    // the short label and "HK 1"; with automatic choice and no node yet, the bolt and the longer
    // label stand alone.
    if (!in.autoChoice)
        out.nodeLine = node;
    else if (node != none)
        out.nodeLine = QStringLiteral("⚡ ") + texts.quickConnectAutoShort() + QStringLiteral(" · ") + node;
    else
        out.nodeLine = QStringLiteral("⚡ ") + texts.quickConnectAuto();

    // The first match wins, so the order matters. Picking comes before the started test, so a
    // choice being made shows even while the proxy is stopped. Detecting comes before the test of
    // ipInfo, so a result still held from before is not presented as current while a lookup runs.
    if (in.picking) {
        out.statusLine = texts.quickConnectPicking();
        out.statusColor = QColor::fromRgba(dashboard::kWarningAmber);
    } else if (!in.started) {
        out.statusLine = texts.tapToSelectNode();
        out.statusColor = QColor::fromRgba(dashboard::kIdleGrey);
    } else if (in.coreStatus == CoreStatus::connecting) {
        out.statusLine = texts.connecting();
        out.statusColor = QColor::fromRgba(dashboard::kWarningAmber);
    } else if (in.detecting) {
        out.statusLine = texts.detectingIp();
        out.statusColor = QColor::fromRgba(dashboard::kWarningAmber);
    } else if (!in.ipInfo) {
        out.statusLine = texts.detectionTimeout();
        out.statusColor = QColor::fromRgba(dashboard::kErrorRed);
    } else {
        out.statusLine = in.ipInfo->ip;
        out.statusColor = QColor::fromRgba(dashboard::kRunningGreen);
    }
    // Decided apart from the status line: if a result is still held while a new lookup runs, the
    // line says so but the flag stays. Once stopped, the globe returns even if ipInfo is set.
    if (in.started && in.ipInfo)
        out.flag = countryCodeToEmoji(in.ipInfo->countryCode);
    return out;
}

// ---- Content ----------------------------------------------------------------------------------------------

namespace {
constexpr int kIconBox = 40;
constexpr qreal kIconBoxRadius = 10;
constexpr int kSelectionGap = 12;
constexpr int kChevron = 18;
constexpr int kRowHeight = 48;
} // namespace

// The card's row, painted: the icon box, the node and status lines, the chevron.
class NodeSelectionCard::Content final : public QWidget {
public:
    // Only the reference is kept here, because the card is still inside its own constructor at
    // this point; its text is first read when painting.
    explicit Content(NodeSelectionCard& card)
        : m_card(card) {
        setMinimumHeight(kRowHeight);
        // The width follows the card, while Fixed holds the height at the 48 of the size hint.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {280, kRowHeight}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const TavoTheme& theme = currentTheme();
        const bool dark = theme.isDark();
        const qreal scale = ThemeManager::instance().textScale();
        const NodeCardText& text = m_card.text();

        // The 1 px pen is centred on the outline, so the rectangle sits half a pixel in and is one
        // pixel smaller. At height 48 it runs from 4.5 to 43.5, and the stroke fills exactly 4 to
        // 44.
        const QRectF box(0.5, (height() - kIconBox) / 2.0 + 0.5, kIconBox - 1, kIconBox - 1);
        QColor border = dashboard::mutedText(theme);
        border.setAlphaF(0.25f);
        QColor fill = dashboard::accent(theme);
        fill.setAlphaF(dark ? 0.12f : 0.06f);
        painter.setPen(QPen(border, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(box, kIconBoxRadius, kIconBoxRadius);
        if (text.flag) {
            QFont flagFont = font();
            flagFont.setFamilies({QStringLiteral("Apple Color Emoji"), QStringLiteral("Noto Color Emoji"),
                                  QStringLiteral("Segoe UI Emoji")});
            flagFont.setPixelSize(22);
            // Without a face that has the flag, its two letters, in the card's own type.
            const QString shown = drawableText(*text.flag, flagFont);
            // A result that differs from the flag means letters took its place, so the emoji font
            // is dropped for a theme font that follows the text scale.
            if (shown != *text.flag) {
                flagFont = theme.textTheme.labelLarge.font(scale);
                flagFont.setWeight(QFont::DemiBold);
            }
            painter.setFont(flagFont);
            painter.setPen(dashboard::primaryText(theme));
            painter.drawText(box, Qt::AlignCenter, shown);
        } else {
            const QPixmap globe =
                renderIcon(TavoIcons::globe(dashboard::accent(theme), 20), devicePixelRatioF());
            // Centring needs the layout size, not the pixel count: an icon 20 wide on a 2x screen
            // has 40 pixels but counts as 20, so it starts at x = 20 - 10 = 10.
            const QSizeF size = globe.deviceIndependentSize();
            painter.drawPixmap(
                QPointF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2), globe);
        }

        // The text starts at 52 and keeps 8 clear of the chevron's area. At width 280 that leaves
        // 280 - 22 - 52 - 8 = 198; below 82 the difference turns negative, hence the floor of 0.
        const qreal left = kIconBox + kSelectionGap;
        const qreal right = width() - kChevron - 4;
        const qreal textWidth = std::max<qreal>(0, right - left - 8);
        TextStyle nodeStyle = theme.textTheme.titleMedium;
        nodeStyle.weight = 600;
        const QFont nodeFont = nodeStyle.font(scale);
        const QFont statusFont = theme.textTheme.bodySmall.font(scale);
        const QFontMetricsF nodeMetrics(nodeFont);
        const QFontMetricsF statusMetrics(statusFont);
        const qreal gap = 3;
        // Both lines are centred as one block. With heights of 24 and 16 the block is 43, so it
        // starts at 2.5 and the status line at 29.5. drawText() at a point expects the baseline,
        // which is why each ascent is added.
        const qreal block = nodeMetrics.height() + gap + statusMetrics.height();
        const qreal top = (height() - block) / 2;
        painter.setFont(nodeFont);
        painter.setPen(dashboard::primaryText(theme));
        // Characters are replaced first and the line is cut second, so that the width measured is
        // that of the text really drawn.
        painter.drawText(
            QPointF(left, top + nodeMetrics.ascent()),
            nodeMetrics.elidedText(drawableText(text.nodeLine, nodeFont), Qt::ElideRight, textWidth));
        painter.setFont(statusFont);
        painter.setPen(text.statusColor);
        painter.drawText(QPointF(left, top + nodeMetrics.height() + gap + statusMetrics.ascent()),
                         statusMetrics.elidedText(text.statusLine, Qt::ElideRight, textWidth));

        QColor chevronColor = dashboard::mutedText(theme);
        // Only the drawing is taken from the ready-made icon; it is wrapped again at kChevron, the
        // same width that the text area leaves free.
        const QPixmap chevron =
            renderIcon(IconSvg{TavoIcons::chevronRight(chevronColor).text, kChevron}, devicePixelRatioF());
        const QSizeF chevronSize = chevron.deviceIndependentSize();
        painter.drawPixmap(QPointF(width() - chevronSize.width(), (height() - chevronSize.height()) / 2),
                           chevron);
    }

private:
    NodeSelectionCard& m_card;
};

// ---- NodeSelectionCard ------------------------------------------------------------------------------------

NodeSelectionCard::NodeSelectionCard(std::shared_ptr<DashboardActions> actions,
                                     std::function<void(QWidget&)> openNodeSelector, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    , m_openNodeSelector(std::move(openNodeSelector)) {
    setObjectName(QStringLiteral("nodeSelectionCard"));
    m_content = new Content(*this);
    m_card = new TavoCard(
        m_content, QMargins(16, 14, 14, 14), [this] { open(); }, this);
    m_card->setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);

    // The widgets above must exist by now, since rebuild() uses both of them. The callbacks ignore
    // the value they receive because rebuild() reads everything itself. The subscriptions are the
    // last member and so are destroyed before the fields that rebuild() writes.
    ProviderContainer& ref = m_actions->ref();
    const auto changed = [this](const auto&) { rebuild(); };
    m_subscriptions.push_back(ref.watch(groupsProvider, changed));
    m_subscriptions.push_back(ref.watch(selectedMapProvider, changed));
    m_subscriptions.push_back(ref.watch(isStartProvider, changed));
    m_subscriptions.push_back(ref.watch(coreStatusProvider, changed));
    m_subscriptions.push_back(ref.watch(networkDetectionProvider, changed));
    m_subscriptions.push_back(m_actions->quickConnectAuto().listen([this](bool, bool) { rebuild(); }));
    m_subscriptions.push_back(m_actions->quickConnectPicking().listen([this](bool, bool) { rebuild(); }));
    // A new language needs a full rebuild because m_text holds translated strings. A new theme
    // needs only a repaint: fonts and theme colours are looked up while painting, and the status
    // colours are constants.
    connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this, [this] { rebuild(); });
    connect(&ThemeManager::instance(), &ThemeManager::changed, m_content, qOverload<>(&QWidget::update));
    rebuild();
}

NodeSelectionCard::~NodeSelectionCard() = default;

QString NodeSelectionCard::selectedNodeName() const {
    // Resolved from the providers rather than taken from m_text, whose line may carry the bolt and
    // the automatic label.
    ProviderContainer& ref = m_actions->ref();
    return resolveCurrentNode(ref.read(groupsProvider), ref.read(selectedMapProvider))
        .value_or(appLocalizations().noNodeSelected());
}

void NodeSelectionCard::rebuild() {
    ProviderContainer& ref = m_actions->ref();
    const NetworkDetectionState detection = ref.read(networkDetectionProvider);
    NodeCardInputs inputs;
    inputs.node = resolveCurrentNode(ref.read(groupsProvider), ref.read(selectedMapProvider));
    inputs.autoChoice = m_actions->quickConnectAuto().state();
    inputs.picking = m_actions->quickConnectPicking().state();
    inputs.started = ref.read(isStartProvider);
    inputs.coreStatus = ref.read(coreStatusProvider);
    inputs.detecting = detection.isLoading;
    inputs.ipInfo = detection.ipInfo;
    // Kept before m_text is overwritten, for the comparison at the end. Only the node line counts
    // there: a status going from connecting to an address announces no new name.
    const QString nodeLineBefore = m_text.nodeLine;
    m_text = nodeCardText(inputs);
    m_content->update();
    // Read as the choice in force (a node, or quick connect's automatic choice), selected while there is one;
    // the card is read by what it paints, so a new node line is a new name.
    setChosen(m_card, inputs.node.has_value() || inputs.autoChoice);
    if (m_text.nodeLine != nodeLineBefore)
        announceNameChange(m_card);
}

void NodeSelectionCard::open() {
    // Calling an empty std::function throws, so without a callback a tap does nothing. The
    // callback receives this card as its widget.
    if (m_openNodeSelector)
        m_openNodeSelector(*this);
}

} // namespace velyn

#include "moc_node_selection_card.cpp"
