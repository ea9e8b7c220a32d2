/*
 * Paints the contents of the three small cards and lines them up in a strip that scrolls sideways.
 * Each content widget is painted from values it holds: a change of provider, language or sign-in
 * status works them out again and asks for a repaint, and the subscription also counts again with
 * the clock. The strip wraps each content in a TavoCard, whose click calls that content's tap().
 * Taps start detached work and leave the display alone; it moves when the state listened to does.
 */
#include "dashboard/cards/info_cards.h"

#include "account/web_links.h"
#include "common/clock.h"
#include "common/detached.h"
#include "dashboard/cards/card_services.h"
#include "dashboard/cards/card_style.h"
#include "l10n/app_localizations.h"
#include "l10n/pre_login_text.h"
#include "state/app_state_providers.h"
#include "state/derived_providers.h"
#include "state/network_detection.h"
#include "state/state_container.h"
#include "theme/theme_manager.h"
#include "widgets/cards/tavo_card.h"
#include "widgets/drag_scroll.h"
#include "widgets/symbol_text.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace velyn {

namespace {

// Sizes and colours shared by the three contents. The padding works in two places, as the margins
// handed to each TavoCard and as the part taken off each size hint, so both follow when it
// changes.
struct StripStyle {
    static constexpr int padding = 12;
    static constexpr qreal leading = 22;
    static constexpr qreal leadingGap = 8;
    static constexpr qreal statusSize = 12;
    static constexpr int statusWeight = 600;
    static constexpr qreal headerIcon = 14;
    static constexpr qreal headerGap = 6;
    static constexpr qreal titleSize = 11;
    static constexpr int titleWeight = 600;
    static constexpr qreal valueSize = 15;
    static constexpr int valueWeight = 600;
    static constexpr qreal renewSize = 12;
    static constexpr int renewWeight = 500;
    static constexpr qreal spinnerStroke = 2;
    static constexpr QRgb renewBlue = 0xFF1677FF;
    static constexpr QRgb accountAmber = 0xFFD18B2A;
    static constexpr QRgb titleGrey = 0xFF667085;
};

// The height left inside a panel between its upper and lower padding: 90 - 2 * 12 = 66 px.
int contentHeight() {
    return InfoCardsScroll::kHeight - 2 * StripStyle::padding;
}

// A header of a small card: an icon of 14 px and an upper-cased title in grey 11 px type, on one line.
void paintHeader(QPainter& painter, const QRectF& area, const IconSvg& icon, const QString& title) {
    cards::paintIcon(painter, cards::resized(icon, StripStyle::headerIcon), area.topLeft());
    const QFont font = cards::cardFont(StripStyle::titleSize, StripStyle::titleWeight);
    // The title starts 14 + 6 = 20 px in and gets the remaining width: a content 136 px wide
    // leaves it 116 px, beyond which it is elided.
    const qreal left = StripStyle::headerIcon + StripStyle::headerGap;
    const QRectF text(area.left() + left, area.top(), area.width() - left, StripStyle::headerIcon);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(StripStyle::titleGrey));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     cards::elidedLine(title.toUpper(), font, text.width()));
}

// One line of a card's value, elided, with its baseline box ending at `bottom`.
QRectF paintValueLine(QPainter& painter, const QRectF& area, qreal bottom, const QString& value,
                      const QFont& font, const QColor& color) {
    // The line's height comes from the font, so the box hangs from `bottom` upwards and callers
    // need to know only where the line ends.
    const qreal height = QFontMetricsF(font).height();
    const QRectF box(area.left(), bottom - height, area.width(), height);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     cards::elidedLine(value, font, box.width()));
    // The box goes back to the caller so that another line can be stacked above it, as the
    // subscription card does with the expiry over the renew line.
    return box;
}

// Ties a card to the two changes that come from outside its data. `refresh` is copied into the
// connection because the reference ends with this call, and `widget` as the context ends both
// connections when the card is destroyed.
void connectRefresh(QWidget* widget, const std::function<void()>& refresh) {
    QObject::connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, widget,
                     [refresh] { refresh(); });
    // A new theme needs only a repaint, since colours are looked up while painting; a new language
    // needs `refresh`, since the state holds finished texts.
    QObject::connect(&ThemeManager::instance(), &ThemeManager::changed, widget,
                     qOverload<>(&QWidget::update));
}

} // namespace

QString purchaseAddressRefusedText() {
    return QStringLiteral("打不开浏览器，请复制链接到浏览器付款");
}

// ---- Network detection
// ---------------------------------------------------------------------------------------------

NetworkDetectionCard::NetworkDetectionCard(DashboardCardServices& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_spinner(new SpinnerTurn(this, cards::kSpinnerTurn)) {
    setObjectName(QStringLiteral("networkDetectionCard"));
    ProviderContainer& ref = services.ref();
    // Three sources feed one state. Each listener drops the values it is given and refresh() reads
    // all three again, so it does not matter which of them changes first.
    m_subscriptions.push_back(ref.listen(isStartProvider, [this](bool, bool) { refresh(); }));
    m_subscriptions.push_back(ref.listen(coreStatusProvider, [this](CoreStatus, CoreStatus) { refresh(); }));
    m_subscriptions.push_back(
        ref.listen(networkDetectionProvider,
                   [this](const NetworkDetectionState&, const NetworkDetectionState&) { refresh(); }));
    connectRefresh(this, [this] { refresh(); });
    // Fills the state before the first paint, without waiting for a change.
    refresh();
}

NetworkDetectionCard::~NetworkDetectionCard() = default;

bool NetworkDetectionCard::isSpinning() const {
    return m_spinner->isActive();
}

// Puts the whole state together from the current provider values and the current language; nothing
// is carried over from the state before.
void NetworkDetectionCard::refresh() {
    ProviderContainer& ref = m_services.ref();
    m_state = networkCardState(ref.read(isStartProvider), ref.read(coreStatusProvider),
                               ref.read(networkDetectionProvider), appLocalizations());
    // Set on each refresh, so the turning ends as soon as a flag or globe takes the spinner's
    // place and no animation runs unseen.
    m_spinner->setActive(m_state.leading == NetworkCardState::Leading::spinner);
    update();
}

void NetworkDetectionCard::tap() {
    // Nobody waits for the check here. The card changes only when one of the providers it listens
    // to reports something new.
    runDetached(m_services.addCheckIp(), QStringLiteral("addCheckIp"));
}

// The panel's inner room: 180 - 2 * 12 = 156 px wide and 66 px high.
QSize NetworkDetectionCard::sizeHint() const {
    return {InfoCardsScroll::kNetworkWidth - 2 * StripStyle::padding, contentHeight()};
}

void NetworkDetectionCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    const QColor tone = toneColor(m_state.tone);
    // A flag takes its glyph's width, a code that is no flag its text's; the others 22 px.
    QFont flagFont = cards::cardFont(StripStyle::leading, 400);
    // A flag no face has shows as its letters, never as boxes.
    const QString flag = drawableText(m_state.flag, flagFont);
    // The leading element is at least 22 px wide and grows only for a flag or code whose text is
    // wider.
    qreal leadingWidth = StripStyle::leading;
    if (m_state.leading == NetworkCardState::Leading::flag)
        leadingWidth = std::max(leadingWidth, QFontMetricsF(flagFont).horizontalAdvance(flag));
    // At most half the card goes to the leading element, so the status keeps its room. In 156 px,
    // a code measuring 100 px is held to 78 px and elided to that width below.
    leadingWidth = std::min(leadingWidth, area.width() / 2);
    const QRectF leading(area.left(), area.top(), leadingWidth, StripStyle::leading);
    switch (m_state.leading) {
    case NetworkCardState::Leading::flag:
        painter.setFont(flagFont);
        painter.setPen(cards::CardPalette::current().primaryText);
        // A line of 22 px type can stand taller than 22 px, and drawText clips to its box. Six
        // pixels more above and below make the box 34 px high while its centre stays in place.
        painter.drawText(leading.adjusted(0, -6, 0, 6), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         cards::elidedLine(flag, flagFont, leading.width()));
        break;
    case NetworkCardState::Leading::globe:
        cards::paintIcon(painter, TavoIcons::globe(tone, StripStyle::leading), leading.topLeft());
        break;
    case NetworkCardState::Leading::spinner:
        cards::paintSpinner(painter, leading, tone, StripStyle::spinnerStroke, m_spinner->value());
        break;
    }
    const QFont statusFont = cards::cardFont(StripStyle::statusSize, StripStyle::statusWeight);
    // The status follows the leading element's real width: beside a plain 22 px icon it starts at
    // 30 px, beside a wide code further right.
    const qreal left = leadingWidth + StripStyle::leadingGap;
    const QRectF status(area.left() + left, area.top(), area.width() - left, StripStyle::leading);
    painter.setFont(statusFont);
    painter.setPen(tone);
    painter.drawText(status, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     cards::elidedLine(m_state.status, statusFont, status.width()));

    // The value stands at the bottom in the primary colour; the tone colours only the upper line.
    paintValueLine(painter, area, area.bottom() + 1, m_state.value,
                   cards::cardFont(StripStyle::valueSize, StripStyle::valueWeight),
                   cards::CardPalette::current().primaryText);
}

// ---- Subscription
// --------------------------------------------------------------------------------------------------

SubscriptionCard::SubscriptionCard(DashboardCardServices& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services) {
    setObjectName(QStringLiteral("subscriptionCard"));
    m_subscriptions.push_back(
        services.ref().listen(currentProfileProvider, [this](const std::optional<Profile>&,
                                                             const std::optional<Profile>&) { refresh(); }));
    connectRefresh(this, [this] { refresh(); });
    // The days left shrink with time alone, while the profile stays the same, so listening to the
    // profile is not enough.
    new cards::MinuteRefresh(this, [this] { refresh(); });
    refresh();
}

SubscriptionCard::~SubscriptionCard() = default;

// Worked out at each call and not stored, so the repaint that follows a language change already
// shows the right words.
QString SubscriptionCard::renewText() const {
    return preLoginT(QStringLiteral("Renew →"), QStringLiteral("续费 →"));
}

void SubscriptionCard::refresh() {
    const std::optional<Profile> profile = m_services.ref().read(currentProfileProvider);
    // No profile, or a profile without subscription details, counts as an expiry of 0, the same as
    // a stored 0.
    const qint64 expire =
        profile && profile->subscriptionInfo ? profile->subscriptionInfo->expire : qint64(0);
    // The text is made here in the current language and against the present moment, so either
    // change has to come through refresh(); a repaint alone would show the old words.
    m_state = expiryState(expire, Clock::instance().nowLocal(), appLocalizations());
    update();
}

// Only a refused address is handled here. Any other exception leaves the coroutine and reaches
// whoever awaits it, which after a tap is runDetached.
QCoro::Task<void> SubscriptionCard::openBuyPage() {
    const LifetimeWatch alive = m_lifetime.watch();
    // The services outlive the card: the refusal is still told when the card went meanwhile.
    DashboardCardServices& services = m_services;
    try {
        co_await services.openBuyPage();
    } catch (const InvalidAddressError&) {
        // The card may have been destroyed during the wait, so this uses only the local reference
        // and a free function, never a member.
        services.showNotifier(purchaseAddressRefusedText());
    }
}

void SubscriptionCard::tap() {
    runDetached(openBuyPage(), QStringLiteral("openBuyPage"));
}

QSize SubscriptionCard::sizeHint() const {
    return {InfoCardsScroll::kCardWidth - 2 * StripStyle::padding, contentHeight()};
}

// Laid out from both ends: the header at the top, the renew line at the bottom, and the expiry
// placed from the renew line's upper edge.
void SubscriptionCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    const QColor tone = toneColor(m_state.tone);
    paintHeader(painter, area, TavoIcons::calendar(tone), appLocalizations().expirationTime());
    const QFont renewFont = cards::cardFont(StripStyle::renewSize, StripStyle::renewWeight);
    const QRectF renew = paintValueLine(painter, area, area.bottom() + 1, renewText(), renewFont,
                                        QColor::fromRgba(StripStyle::renewBlue));
    // Ends 2 px above the renew line's box, so a taller renew font pushes the expiry up instead of
    // running into it.
    paintValueLine(painter, area, renew.top() - 2, m_state.text,
                   cards::cardFont(StripStyle::valueSize, StripStyle::valueWeight), tone);
}

// ---- Account
// -------------------------------------------------------------------------------------------------------

InfoCard::InfoCard(QString title, IconBuilder icon, QColor accent, QWidget* parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_icon(std::move(icon))
    , m_accent(accent) {
    // Only the theme is followed here. Title and value arrive as finished texts, so the owner has
    // to set them again when the language changes.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, qOverload<>(&QWidget::update));
}

// A repaint is enough, because the size hint is fixed and does not depend on the text; a long
// title is elided.
void InfoCard::setTitle(QString title) {
    m_title = std::move(title);
    update();
}

void InfoCard::setValue(QString value) {
    m_value = std::move(value);
    update();
}

QSize InfoCard::sizeHint() const {
    return {InfoCardsScroll::kCardWidth - 2 * StripStyle::padding, contentHeight()};
}

void InfoCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    // The icon is built anew at each paint from the stored accent, which stays the same in every
    // theme.
    paintHeader(painter, area, m_icon(m_accent, StripStyle::headerIcon), m_title);
    paintValueLine(painter, area, area.bottom() + 1, m_value,
                   cards::cardFont(StripStyle::valueSize, StripStyle::valueWeight),
                   cards::CardPalette::current().primaryText);
}

// ---- The strip
// -----------------------------------------------------------------------------------------------------

InfoCardsScroll::InfoCardsScroll(DashboardCardServices& services, QWidget* parent)
    : QScrollArea(parent)
    , m_services(services) {
    setObjectName(QStringLiteral("infoCardsScroll"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content keeps the size given below even when the viewport is narrower; that difference
    // is what there is to scroll.
    setWidgetResizable(false);
    // Viewport, area and content all stay unfilled, so the dashboard's background shows between
    // the panels.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The strip is dragged sideways by the mouse too; an up or down drag moves the page around it.
    MouseDragScroll::install(*this);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    m_network = new NetworkDetectionCard(services);
    m_subscription = new SubscriptionCard(services);
    m_account = new InfoCard(
        appLocalizations().account(),
        [](std::optional<QColor> color, std::optional<qreal> size) { return TavoIcons::user(color, size); },
        QColor::fromRgba(StripStyle::accountAmber));
    m_account->setObjectName(QStringLiteral("accountCard"));

    const QMargins padding(StripStyle::padding, StripStyle::padding, StripStyle::padding,
                           StripStyle::padding);
    NetworkDetectionCard* network = m_network;
    SubscriptionCard* subscription = m_subscription;
    // The click handlers hold plain pointers to the content that lies inside the same panel.
    m_panels.push_back(new TavoCard(
        m_network, padding, [network] { network->tap(); }, content));
    m_panels.push_back(new TavoCard(
        m_subscription, padding, [subscription] { subscription->tap(); }, content));
    // An empty handler: a click on the account panel starts nothing.
    m_panels.push_back(new TavoCard(m_account, padding, {}, content));

    // The panels stand 12 px apart; their shadow margins overlap in the gaps.
    const QMargins room = TavoCard::kShadowRoom;
    // One width for each panel, in the order they were pushed. A further panel needs a further
    // entry here, or the loop reads past the end of the array.
    const int widths[] = {kNetworkWidth, kCardWidth, kCardWidth};
    int x = 0;
    for (size_t i = 0; i < m_panels.size(); ++i) {
        const int width = widths[i] + room.left() + room.right();
        m_panels[i]->setGeometry(x, 0, width, kHeight + room.top() + room.bottom());
        // The step leaves out the shadow room that the panel's width includes. The panels
        // therefore start at 0, 192 and 364, and x ends at 536.
        x += width - room.left() - room.right() + kGap;
    }
    // Takes back the gap after the last panel and adds the shadow room once: 536 - 12 = 524 px,
    // which is 180 + 160 + 160 and two gaps, plus the room on both sides.
    content->resize(x - kGap + room.left() + room.right(), kHeight + room.top() + room.bottom());
    // The scroll area owns the content from here on. Both size hints read widget(), so they can be
    // asked only after this call.
    setWidget(content);
    setFixedHeight(content->height());

    m_subscriptions.push_back(
        services.authState().listen([this](AuthStatus, AuthStatus) { refreshAccount(); }));
    // The account card does not listen to the language itself, so the strip renews its title and
    // also its value, which may be the translated text for nobody signed in.
    connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this, [this] {
        m_account->setTitle(appLocalizations().account());
        refreshAccount();
    });
    refreshAccount();
}

InfoCardsScroll::~InfoCardsScroll() = default;

// Asks for the user anew instead of judging by the status: with a user the value is the email,
// without one the translated text.
void InfoCardsScroll::refreshAccount() {
    const std::optional<AuthUser> user = m_services.currentUser();
    m_account->setValue(user ? user->email : appLocalizations().notLoggedIn());
}

QSize InfoCardsScroll::sizeHint() const {
    return widget()->size();
}

// A minimum width of 0 lets the column become narrower than the strip, which then scrolls; the
// full height is always asked for.
QSize InfoCardsScroll::minimumSizeHint() const {
    return {0, widget()->height()};
}

void InfoCardsScroll::wheelEvent(QWheelEvent* event) {
    // Sideways wheels and trackpads move the strip; an upright wheel belongs to the column around it.
    const QPoint delta = event->angleDelta();
    // The larger part of the movement decides: (120, 0) scrolls the strip, while (0, 120) and an
    // even (60, 60) are passed on.
    if (std::abs(delta.x()) > std::abs(delta.y())) {
        QScrollArea::wheelEvent(event);
        return;
    }
    // An ignored wheel event goes on to the parent widget, so the page still scrolls while the
    // pointer is over the strip.
    event->ignore();
}

} // namespace velyn

#include "moc_info_cards.cpp"
