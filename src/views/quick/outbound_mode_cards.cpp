/*
 * Two dashboard cards that show and change the outbound mode, one as a radio list and one as a
 * segmented control. Both take the mode in force from patchClashConfigProvider. A user's choice
 * runs detached through choose(), which waits for changeMode() and then shows what the provider
 * holds; changes made elsewhere arrive through the subscription in m_watch and end in the same
 * showMode(). Texts and colours are set again on theme and language changes.
 */
#include "quick/outbound_mode_cards.h"

#include "common/detached.h"
#include "common/extensions.h"
#include "common/utils.h"
#include "common/view_constants.h"
#include "l10n/app_localizations.h"
#include "models/clash_config.h"
#include "quick/card_frame.h"
#include "quick/card_glyphs.h"
#include "quick/quick_services.h"
#include "state/settings_providers.h"
#include "theme/theme_manager.h"
#include "widgets/cards/common_card.h"
#include "widgets/cards/tooltip_text.h"
#include "widgets/list/delegates.h"
#include "widgets/list/list_item.h"
#include "widgets/list/radio_group.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velyn {

namespace {

// The header's icon of 20 px under its top inset.
constexpr qreal kHeaderIconSize = 20;
// The radio rows' inner margin: the radio's ring lines up with the header's icon.
constexpr QMargins kRowPadding{10, 0, 16, 0};
constexpr int kRowTitleGap = 6;
constexpr qreal kStripHeight = 8;
constexpr int kTabBarVerticalMargin = 12;

// Reads the mode once, without subscribing; later changes come through watchMode().
Mode modeOf(ProviderContainer& ref) {
    return ref.read(patchClashConfigProvider).mode;
}

// The provider carries the whole configuration, so the comparison drops updates that leave the
// mode alone. The caller keeps the returned subscription.
Subscription watchMode(ProviderContainer& ref, std::function<void(Mode)> onMode) {
    return ref.listen(patchClashConfigProvider, [onMode = std::move(onMode)](const ClashConfig& previous,
                                                                             const ClashConfig& next) {
        if (previous.mode != next.mode)
            onMode(next.mode);
    });
}

} // namespace

// The enum's name is the lookup key, so a new mode needs a text under that name. The result is a
// plain string in the current language and must be fetched again after a language change.
QString modeLabel(Mode mode) {
    return appLocalizations().lookupText(enumQName(mode));
}

// ---- OutboundMode
// ------------------------------------------------------------------------------------------

OutboundMode::OutboundMode(QuickCardServices& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services) {
    const Mode current = modeOf(services.ref());
    // Runs when the group's selection changes. While showMode() sets the radio itself, m_showing
    // makes this return at once, so only the user's choices reach choose().
    m_group = new RadioGroup(std::any(current), [this](RadioGroup::Value value) {
        if (m_showing)
            return;
        // The pointer form of any_cast gives null for a value of another type instead of throwing.
        const Mode* chosen = value ? std::any_cast<Mode>(&*value) : nullptr;
        if (!chosen) {
            // The selected radio pressed again: the mode stays, and so does its radio.
            showMode(modeOf(m_services.ref()));
            return;
        }
        runDetached(choose(*chosen), QStringLiteral("outbound mode"));
    });

    // A row is as high as a line of body text and 16 px, or a third of the card's body when that is less.
    const Measure& measure = ThemeManager::instance().measure();
    const QMarginsF insets = baseInfoEdgeInsets();
    // What two grid rows leave after the insets and the header icon. With a body of 90 and a text
    // line of 20, the row height is min(36, 30) = 30, so three rows still fit.
    const double body = getWidgetHeight(2) - insets.top() - kHeaderIconSize - insets.bottom();
    const int rowHeight = int(std::lround(std::min(measure.bodyMediumHeight() + 16, body / 3)));
    for (const Mode mode : enumValues<Mode>()) {
        auto* label = new QLabel;
        label->setTextFormat(Qt::PlainText);
        label->setObjectName(QStringLiteral("modeLabel"));
        // Presses on the text pass through to the row beneath.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Labels and rows are stored by the mode's index, which is how applyStyle() finds the
        // label for a mode again.
        m_labels[size_t(enumIndex(mode))] = label;
        ListItem::Options options;
        options.title = label;
        options.padding = kRowPadding;
        options.minVerticalPadding = 0;
        options.horizontalTitleGap = kRowTitleGap;
        options.minTileHeight = rowHeight;
        // The row has its own way into choose(), beside the group's callback; either way the radio
        // is settled by showMode() afterwards.
        auto* row = new ListItem(options, std::make_shared<const RadioDelegate<Mode>>(mode, [this, mode] {
            runDetached(choose(mode), QStringLiteral("outbound mode"));
        }));
        row->setObjectName(enumQName(mode));
        m_rows[size_t(enumIndex(mode))] = row;
        m_group->column()->addWidget(row);
    }
    m_group->column()->addStretch(1);
    m_group->setContentsMargins(0, int(insets.top() / 2), 0, int(insets.bottom() / 2));

    CommonCard::Options options;
    options.info = Info{appLocalizations().outboundMode(), &card_glyphs::callSplit};
    m_card = new CommonCard(m_group, std::move(options), this);
    // The modes are one set of choices, read under the card's title.
    if (InfoHeader* header = m_card->header())
        m_group->nameBy(header->title());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
    keepGridHeight(*this, 2);

    // The labels have no text until this first call, which also sets their font and colour.
    applyStyle();
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, &OutboundMode::applyStyle);
    m_watch = watchMode(services.ref(), [this](Mode mode) { showMode(mode); });
}

OutboundMode::~OutboundMode() {
    // Ended before the members are destroyed, so a choose() resumed later meets this at
    // alive.check(), ahead of its next use of the card.
    m_lifetime.end();
}

// Empty when no radio is selected or when the selected value is not a Mode.
std::optional<Mode> OutboundMode::shownMode() const {
    const RadioGroup::Value& selected = m_group->selected();
    if (!selected)
        return std::nullopt;
    if (const Mode* mode = std::any_cast<Mode>(&*selected))
        return *mode;
    return std::nullopt;
}

// The flag covers the whole call to change(), so a callback raised within it cannot start another
// choose().
void OutboundMode::showMode(Mode mode) {
    m_showing = true;
    m_group->change(std::any(mode));
    m_showing = false;
}

QCoro::Task<void> OutboundMode::choose(Mode mode) {
    // Taken before the first suspension, while the card surely exists; after co_await the card may
    // be gone, so the check must come before any member is used.
    const LifetimeWatch alive = m_lifetime.watch();
    QCoro::Task<void> changing = m_services.changeMode(mode);
    co_await std::move(changing);
    alive.check();
    // Whatever the controller made of it: a radio chosen but not taken returns to the mode in force.
    showMode(modeOf(m_services.ref()));
}

void OutboundMode::applyStyle() {
    const TavoTheme& theme = currentTheme();
    TextStyle style = theme.textTheme.bodyMedium;
    style.weight = 500;
    for (const Mode mode : enumValues<Mode>()) {
        QLabel* label = m_labels[size_t(enumIndex(mode))];
        label->setText(modeLabel(mode));
        label->setFont(style.font(ThemeManager::instance().textScale()));
        // Edits a copy of the label's own palette, so its other colour roles stay as they were.
        QPalette colors = label->palette();
        colors.setColor(QPalette::WindowText, theme.scheme.onSurface);
        label->setPalette(colors);
    }
    if (InfoHeader* header = m_card->header())
        header->title()->setText(appLocalizations().outboundMode());
}

void OutboundMode::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        applyStyle();
}

// ---- OutboundModeV2
// ----------------------------------------------------------------------------------------

// The card's content: the segmented control, and under it a strip along the card's bottom edge in the
// mode's colour, clipped to the card's rounded corners.
class OutboundModeV2::Body final : public QWidget {
public:
    Body(OutboundModeV2& owner, qreal radius)
        : m_owner(owner)
        , m_radius(radius) {}

    // Used both for painting and for the column's bottom margin, so the control stays clear of the
    // strip.
    qreal stripHeight() const { return ap(kStripHeight); }

protected:
    // The clip has to be set before the fill, or the strip's lower corners would be square. In a
    // body 60 px high, a strip of 8 px covers 52 to 60. The colour is asked of the owner at each
    // paint.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.setClipPath(shape);
        const qreal height = stripHeight();
        painter.fillRect(QRectF(0, this->height() - height, width(), height), m_owner.stripColor());
    }

private:
    OutboundModeV2& m_owner;
    qreal m_radius;
};

OutboundModeV2::OutboundModeV2(QuickCardServices& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_mode(modeOf(services.ref())) {
    CommonCard::Options options;
    // The radius has to match the card's corners, since the strip is clipped to it.
    m_body = new Body(*this, 14);
    m_tabBar = new CommonTabBar<Mode>(m_body);
    m_tabBar->setObjectName(QStringLiteral("modeTabBar"));
    auto* column = new QVBoxLayout(m_body);
    const QMarginsF insets = baseInfoEdgeInsets();
    // The strip's height is added below only: a strip of 8 px makes the bottom margin 20 against
    // 12 at the top.
    column->setContentsMargins(int(insets.left()), kTabBarVerticalMargin, int(insets.right()),
                               kTabBarVerticalMargin + int(std::lround(m_body->stripHeight())));
    column->addWidget(m_tabBar);
    // m_mode is left alone here; it changes in showMode(), once the provider's answer is known.
    m_tabBar->setOnSelected([this](const Mode& mode) {
        runDetached(choose(mode), QStringLiteral("outbound mode"));
    });

    m_card = new CommonCard(m_body, std::move(options), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
    keepGridHeight(*this, 1);

    applySegments();
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, &OutboundModeV2::applySegments);
    m_watch = watchMode(services.ref(), [this](Mode mode) { showMode(mode); });
}

OutboundModeV2::~OutboundModeV2() {
    m_lifetime.end();
}

// Background colour of a mode, shared by the control's thumb and the strip. The last return serves
// a value outside the three cases.
QColor OutboundModeV2::modeColor(Mode mode) {
    const ThemeManager& themes = ThemeManager::instance();
    const ColorScheme& scheme = themes.theme().scheme;
    switch (mode) {
    case Mode::rule:
        return scheme.secondaryContainer;
    case Mode::global:
        return themes.commonTheme().darken3PrimaryContainer();
    case Mode::direct:
        return scheme.tertiaryContainer;
    }
    return scheme.secondaryContainer;
}

// Text colours paired with modeColor(): each case must name the colour meant to be read on that
// background.
QColor OutboundModeV2::textColor(Mode mode) {
    const ColorScheme& scheme = currentTheme().scheme;
    switch (mode) {
    case Mode::rule:
        return scheme.onSecondaryContainer;
    case Mode::global:
        return scheme.onPrimaryContainer;
    case Mode::direct:
        return scheme.onTertiaryContainer;
    }
    return scheme.onSecondaryContainer;
}

// Halves the alpha the colour already has: 1.0 becomes 0.5, and 0.8 becomes 0.4.
QColor OutboundModeV2::stripColor() const {
    QColor color = modeColor(m_mode);
    color.setAlphaF(color.alphaF() * 0.5f);
    return color;
}

void OutboundModeV2::showMode(Mode mode) {
    m_mode = mode;
    applySegments();
}

// Rebuilds the whole control from m_mode, so m_mode must be set first. Only the segment of the
// current mode gets its own text colour; the others leave it unset.
void OutboundModeV2::applySegments() {
    const double fontSize = currentTheme().textTheme.titleSmall.adjustSize(1).size;
    std::vector<CommonTabBar<Mode>::Segment> segments;
    for (const Mode mode : enumValues<Mode>()) {
        TabSegmentContent content{modeLabel(mode), fontSize, std::nullopt};
        if (mode == m_mode)
            content.color = textColor(mode);
        segments.push_back({mode, content});
    }
    m_tabBar->setSegments(segments);
    // The card shows no title: the modes are read as one set under the name the radio card shows.
    m_tabBar->setAccessibleName(appLocalizations().outboundMode());
    m_tabBar->setThumbColor(modeColor(m_mode));
    m_tabBar->setSelectedKey(m_mode);
    // The strip reads m_mode only while painting, so it needs a repaint to follow the new mode.
    m_body->update();
}

QCoro::Task<void> OutboundModeV2::choose(Mode mode) {
    // The watch is made before waiting and checked after it, because the card can be destroyed
    // while changeMode() runs.
    const LifetimeWatch alive = m_lifetime.watch();
    QCoro::Task<void> changing = m_services.changeMode(mode);
    co_await std::move(changing);
    alive.check();
    // The control shows the owner's answer: the mode in force, whether or not the choice was taken.
    showMode(modeOf(m_services.ref()));
}

void OutboundModeV2::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The segments hold finished strings, so they are built again in the new language.
    if (event->type() == QEvent::LanguageChange)
        applySegments();
}

} // namespace velyn

#include "moc_outbound_mode_cards.cpp"
