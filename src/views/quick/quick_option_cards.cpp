/*
 * Shows one boolean setting as a switch on a card and opens a sheet of related setting rows when
 * the card is pressed. The base class does the work from a Topic, a bundle of callables that read,
 * write and watch the setting; the three subclasses at the end only fill in that bundle. A click
 * goes through write into the state container, and the switch is then set from read, so the
 * container stays the one source of the value. Rows are built anew for each sheet.
 */
#include "quick/quick_option_cards.h"

#include "common/detached.h"
#include "common/view_constants.h"
#include "l10n/app_localizations.h"
#include "models/clash_config.h"
#include "models/config.h"
#include "network/network_items.h"
#include "network/switch_setting.h"
#include "quick/card_frame.h"
#include "quick/card_glyphs.h"
#include "quick/quick_services.h"
#include "state/settings_providers.h"
#include "theme/theme_manager.h"
#include "widgets/accessibility/accessibility.h"
#include "widgets/cards/common_card.h"
#include "widgets/cards/tooltip_text.h"
#include "widgets/list/list_view.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velyn {

namespace {

// Turns a row type into a builder, so that a topic can list its rows without creating any widget
// until a sheet is built.
template <typename Row> SheetRowBuilder rowOf() {
    return [](ProviderContainer& ref) -> QWidget* { return new Row(ref); };
}

} // namespace

// Works only from its arguments and never from a card, so it can run after the card that asked for
// the sheet has gone.
AdaptiveSheetScaffold* buildQuickOptionSheet(SheetType type, ProviderContainer& ref, const QString& title,
                                             const QList<SheetRowBuilder>& rows) {
    QList<QWidget*> built;
    built.reserve(rows.size());
    for (const SheetRowBuilder& row : rows)
        built.append(row(ref));
    return new AdaptiveSheetScaffold(type, generateListView(generateSection(built)), title);
}

// ---- QuickOptionCard
// ---------------------------------------------------------------------------------------

QuickOptionCard::QuickOptionCard(QuickCardServices& services, Topic topic, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_topic(std::move(topic)) {
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    const QMarginsF insets = baseInfoEdgeInsets();
    // The switch is the tallest thing in a one-row card: it takes half of the bottom inset, so that it shows
    // whole instead of being cut at its top and bottom.
    row->setContentsMargins(int(insets.left()), 0, int(insets.right()), int(insets.bottom()) / 2);
    row->setSpacing(8);
    m_options = new TooltipText(QString(), {}, body);
    m_options->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(m_options, 1, Qt::AlignVCenter);
    m_switch = new QCheckBox(body);
    m_switch->setObjectName(QStringLiteral("switch"));
    m_switch->setCursor(Qt::PointingHandCursor);
    // A layout may squeeze a widget down to its minimum height; tying that to the size hint keeps
    // the indicator whole in the low row.
    m_switch->setMinimumHeight(m_switch->sizeHint().height());
    row->addWidget(m_switch, 0, Qt::AlignVCenter);

    CommonCard::Options options;
    // Read from the member: the constructor's parameter was already moved from in the initializer
    // list.
    options.info = Info{m_topic.title(), m_topic.icon};
    options.onPressed = [this] { runDetached(openSheet(), QStringLiteral("quick option sheet")); };
    m_card = new CommonCard(body, std::move(options), this);
    // The switch turns on what the card's title names.
    if (InfoHeader* header = m_card->header())
        setAccessibleLabel(m_switch, header->title());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
    keepGridHeight(*this, 1);

    // The switch writes the new value; the shown value comes back through the watch, so a write that
    // changes nothing still leaves the switch showing the setting.
    connect(m_switch, &QCheckBox::clicked, this, [this](bool checked) {
        // The click has already flipped the switch when this runs. If a click on an off switch
        // passes true and the setting still reads false after the write, showValue() turns the
        // switch off again.
        m_topic.write(m_services.ref(), checked);
        showValue();
    });
    m_watch = m_topic.watch(m_services.ref(), [this] { showValue(); });
    // Fills the card once by hand, so the first value does not depend on the watch reporting
    // before a change.
    showValue();
    retranslate();
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, &QuickOptionCard::retranslate);
}

// The body runs before any member is destroyed, so the lifetime ends while the subscription and
// the topic still exist.
QuickOptionCard::~QuickOptionCard() {
    m_lifetime.end();
}

QString QuickOptionCard::title() const {
    return m_topic.title();
}

// Pulls the value instead of taking it as an argument, so the constructor, the click handler and
// the watch can call it in any order. setChecked() does not emit clicked, the one signal connected
// here, so no write follows from it.
void QuickOptionCard::showValue() {
    const bool value = m_topic.read(m_services.ref());
    if (m_switch->isChecked() != value)
        m_switch->setChecked(value);
}

// Serves language and theme changes alike: the label's style is computed from the theme in effect
// and would keep the old colour if only the text were set again.
void QuickOptionCard::retranslate() {
    const TavoTheme& theme = currentTheme();
    m_options->setText(appLocalizations().options());
    m_options->setStyle(theme.textTheme.bodySmall.withColor(theme.scheme.onSurfaceVariant).toLight());
    if (InfoHeader* header = m_card->header())
        header->title()->setText(m_topic.title());
}

void QuickOptionCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

QCoro::Task<void> QuickOptionCard::openSheet() {
    ProviderContainer& ref = m_services.ref();
    // The builder owns copies of the title and the rows and refers only to the container, so it
    // needs nothing of the card when it is called. The title is fixed at this moment; a later
    // language change does not reach it.
    SheetBuilder build = [&ref, title = sheetTitle(), rows = m_topic.rows](SheetType type) {
        return buildQuickOptionSheet(type, ref, title, rows);
    };
    QCoro::Task<std::optional<std::any>> shown = showSheetAny(*this, std::move(build));
    // The sheet gives nothing back; the card is not touched after it closed.
    co_await std::move(shown);
}

// ---- The three cards
// ---------------------------------------------------------------------------------------

namespace {

// Adapts a provider to the topic's watch by dropping the old and new state and reporting only that
// something changed. The provider is kept by reference, so it must outlive the cards using it;
// never pass a temporary. A change to another field of the same state may also call it, and
// showValue() then finds the switch already right.
template <typename P>
std::function<Subscription(ProviderContainer&, std::function<void()>)> watching(const P& provider) {
    return [&provider](ProviderContainer& ref, std::function<void()> changed) {
        return ref.listen(provider, [changed = std::move(changed)](const typename P::State&,
                                                                   const typename P::State&) { changed(); });
    };
}

} // namespace

// The selector returns a reference (`auto&`), so the writer reaches the field nested in `tun`
// itself and not a copy of it.
TUNButton::TUNButton(QuickCardServices& services, QWidget* parent)
    : QuickOptionCard(services,
                      Topic{[] { return appLocalizations().tun(); }, &card_glyphs::stackedLineChart,
                            [](ProviderContainer& ref) { return ref.read(patchClashConfigProvider).tun.enable; },
                            switchWriter(patchClashConfigProvider,
                                         [](auto& state) -> auto& { return state.tun.enable; }),
                            watching(patchClashConfigProvider),
                            {rowOf<TUNItem>(), rowOf<AutoSetSystemDnsItem>(), rowOf<TunStackItem>()}},
                      parent) {}

// Read, write and watch must name the same provider: with another one in the watch, the switch
// would miss changes made outside the card.
SystemProxyButton::SystemProxyButton(QuickCardServices& services, QWidget* parent)
    : QuickOptionCard(services,
                      Topic{[] { return appLocalizations().systemProxy(); }, &card_glyphs::shuffle,
                            [](ProviderContainer& ref) { return ref.read(networkSettingProvider).systemProxy; },
                            switchWriter(networkSettingProvider,
                                         [](auto& state) -> auto& { return state.systemProxy; }),
                            watching(networkSettingProvider),
                            {rowOf<SystemProxyItem>(), rowOf<BypassDomainItem>()}},
                      parent) {}

// The title is a literal, so a language change leaves it as it is. The switch follows its own
// provider, separate from the one behind TUNButton, though both sheets end with the same stack
// row.
VpnButton::VpnButton(QuickCardServices& services, QWidget* parent)
    : QuickOptionCard(services,
                      Topic{[] { return QStringLiteral("VPN"); }, &card_glyphs::stackedLineChart,
                            [](ProviderContainer& ref) { return ref.read(vpnSettingProvider).enable; },
                            switchWriter(vpnSettingProvider, [](auto& state) -> auto& { return state.enable; }),
                            watching(vpnSettingProvider),
                            {rowOf<VPNItem>(), rowOf<VpnSystemProxyItem>(), rowOf<TunStackItem>()}},
                      parent) {}

} // namespace velyn

#include "moc_quick_option_cards.cpp"
