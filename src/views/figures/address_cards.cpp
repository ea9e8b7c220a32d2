/*
 * Shows two addresses as cards, the local one and the one found by network detection, each on a
 * single line that switches between loading, an address and a failure text. Provider callbacks
 * feed showAddress() and showState(), which record the case in m_state and put a new child into
 * the line. The text is not stored separately: lineText() reads it back from that child. When the
 * theme or language changes, applyTheme() restyles the child in place and consults m_state for
 * what the child alone does not tell. Both constructors create the line before they start
 * watching, because the callbacks fill it.
 */
#include "figures/address_cards.h"

#include "common/country_flag.h"
#include "common/detached.h"
#include "common/extensions.h"
#include "common/view_constants.h"
#include "figures/figure_math.h"
#include "figures/figure_services.h"
#include "l10n/app_localizations.h"
#include "quick/card_frame.h"
#include "quick/card_glyphs.h"
#include "state/app_state_providers.h"
#include "state/network_detection.h"
#include "theme/theme_manager.h"
#include "widgets/accessibility/accessibility.h"
#include "widgets/cards/common_card.h"
#include "widgets/cards/common_circle_loading.h"
#include "widgets/cards/info_header.h"
#include "widgets/cards/tooltip_text.h"
#include "widgets/motion/switcher_box.h"
#include "widgets/symbol_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace velyn {

namespace {

constexpr qreal kLoadingSize = 16;
constexpr int kBadgeGap = 8;
constexpr int kInfoGap = 2;
constexpr qreal kInfoIconSize = 16;
constexpr qreal kCheckIconSize = 20;

int lineHeight() {
    // Rounded up so that a fractional height does not cut the text: 19.2 becomes 20, plus 2 makes
    // 22.
    return int(std::ceil(ThemeManager::instance().measure().bodyMediumHeight())) + 2;
}

TextStyle lineStyle() {
    // Read from the current theme at each call, so applyTheme() can simply call it again. The size
    // is bodyMedium adjusted by 1, whereas lineHeight() measures bodyMedium unadjusted and adds 2;
    // the two need to stay in step.
    const TavoTheme& theme = currentTheme();
    return theme.textTheme.bodyMedium.adjustSize(1).withColor(theme.scheme.onSurface).toLight();
}

// The line's loading indicator: small and square, at the start of the line.
QWidget* loadingLine() {
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    auto* loading = new CommonCircleLoading(holder);
    loading->setFixedSize(int(kLoadingSize), int(kLoadingSize));
    // The line is as wide as the card; the alignment and the stretch after it keep the circle at
    // the left instead of centred.
    row->addWidget(loading, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addStretch(1);
    return holder;
}

TooltipText* textLine(const QString& text, const TextStyle& style) {
    auto* line = new TooltipText(text, style);
    line->setObjectName(QStringLiteral("lineText"));
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return line;
}

motion::FadeThroughBox* newLine(QWidget* parent) {
    auto* line = new motion::FadeThroughBox(parent);
    // The height is fixed so that the card's layout stays still when a circle is exchanged for
    // text. applyTheme() has to renew it, since it depends on the measured font.
    line->setFixedHeight(lineHeight());
    return line;
}

QString textOf(const motion::FadeThroughBox* line) {
    // The cast gives null for the loading circle and for an empty line, and both then read as an
    // empty string.
    if (const auto* text = qobject_cast<const TooltipText*>(line->child()))
        return text->text();
    return {};
}

QVBoxLayout* bodyColumn(QWidget* body, int top) {
    auto* column = new QVBoxLayout(body);
    const QMarginsF insets = baseInfoEdgeInsets();
    // The top margin is a parameter because the two cards differ: one passes 0, the other its
    // inset less 8. The conversions to int drop fractions.
    column->setContentsMargins(int(insets.left()), top, int(insets.right()), int(insets.bottom()));
    column->setSpacing(0);
    return column;
}

} // namespace

// ---- IntranetIP
// --------------------------------------------------------------------------------------------

IntranetIP::IntranetIP(FigureCardServices& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services) {
    auto* body = new QWidget;
    QVBoxLayout* column = bodyColumn(body, 0);
    // The stretch takes the spare height and so pushes the line to the bottom of the card.
    column->addStretch(1);
    m_line = newLine(body);
    column->addWidget(m_line);

    CommonCard::Options options;
    options.info = Info{appLocalizations().intranetIP(), &card_glyphs::devices};
    m_card = new CommonCard(body, std::move(options), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
    keepGridHeight(*this, 1);

    m_watch = services.ref().watch(localIpProvider,
                                   [this](const std::optional<QString>& address) { showAddress(address); });
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, &IntranetIP::applyTheme);
}

IntranetIP::~IntranetIP() = default;

QString IntranetIP::lineText() const {
    return textOf(m_line);
}

void IntranetIP::showAddress(const std::optional<QString>& address) {
    m_address = address;
    // No value means that the address is still being found out, and an empty string means that
    // there is no network. The key passed with the child names the case and not the text, so two
    // addresses in a row share one key.
    if (!address) {
        m_state = AddressLineState::loading;
        m_line->setChild(loadingLine(), QStringLiteral("loading"));
    } else if (address->isEmpty()) {
        m_state = AddressLineState::noNetwork;
        m_line->setChild(textLine(appLocalizations().noNetwork(), lineStyle()), QStringLiteral("none"));
    } else {
        m_state = AddressLineState::address;
        m_line->setChild(textLine(*address, lineStyle()), QStringLiteral("address"));
    }
}

void IntranetIP::applyTheme() {
    // The height comes first, as the new font may need a taller line. The loading circle fails the
    // cast and is left alone. Of the texts, only the no-network one is translated; an address
    // stays as it is.
    m_line->setFixedHeight(lineHeight());
    if (auto* text = qobject_cast<TooltipText*>(m_line->child())) {
        text->setStyle(lineStyle());
        if (m_state == AddressLineState::noNetwork)
            text->setText(appLocalizations().noNetwork());
    }
    if (InfoHeader* header = m_card->header())
        header->title()->setText(appLocalizations().intranetIP());
}

void IntranetIP::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // applyTheme() also renews the translated texts, so it serves for a language change too.
    if (event->type() == QEvent::LanguageChange)
        applyTheme();
}

// ---- InfoButton
// --------------------------------------------------------------------------------------------

InfoButton::InfoButton(QWidget* parent)
    : QAbstractButton(parent) {
    setObjectName(QStringLiteral("info"));
    // It opens the card's tip.
    setAccessibleNameFollowingLanguage(this, [] { return appLocalizations().tip(); });
    setCursor(Qt::PointingHandCursor);
    // The Tab key can reach the button, but a click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
}

QSize InfoButton::sizeHint() const {
    // A text scale of 1.25 gives 16 * 1.25 = 20. PublicIP::applyTheme() computes the same side and
    // fixes the button to it, so both have to change together.
    const int side = int(std::lround(kInfoIconSize * ThemeManager::instance().textScale()));
    return {side, side};
}

void InfoButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The glyph is kept square and centred: in a 28 by 20 button the side is 20 and the box starts
    // at x = 4.
    const int side = std::min(width(), height());
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    QColor color = currentTheme().scheme.onSurfaceVariant;
    if (isDown())
        color.setAlphaF(0.6f);
    card_glyphs::info(painter, box, color);
}

// ---- PublicIP
// ----------------------------------------------------------------------------------------------

// The header's leading mark: the check icon while no address is known, else the country's flag.
class PublicIP::Badge final : public QWidget {
public:
    explicit Badge(QWidget* parent)
        : QWidget(parent) {
        // Mouse events pass through the badge to the widget beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    const std::optional<QString>& flag() const { return m_flag; }
    void setFlag(std::optional<QString> flag) {
        m_flag = std::move(flag);
        // The flag and the check icon differ in size, so the layout has to ask for the hint again.
        // The update() covers the case where the size stays the same and only the picture changes.
        updateGeometry();
        update();
    }

    QSize sizeHint() const override {
        if (!m_flag)
            return {int(kCheckIconSize), int(kCheckIconSize)};
        // Measured with the same text and style that paintEvent() draws, then rounded up, so that
        // a width of 21.3 gets 22 and nothing is cut off.
        const QSizeF size = ThemeManager::instance().measure().computeTextSize(shownFlag(), shownStyle(), 1);
        return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!m_flag) {
            const QRectF box(0, (height() - kCheckIconSize) / 2, kCheckIconSize, kCheckIconSize);
            card_glyphs::networkCheck(painter, box, currentTheme().scheme.onSurfaceVariant);
            return;
        }
        const TextStyle shown = shownStyle();
        painter.setFont(shown.font(ThemeManager::instance().textScale()));
        painter.setPen(shown.color.value_or(currentTheme().scheme.onSurface));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownFlag());
    }

private:
    // A flag no face has shows as its letters, never as boxes.
    QString shownFlag() const {
        // Call this only when a flag is set, as sizeHint() and paintEvent() make sure of first. It
        // tests with style() and must not use shownStyle(), which calls this method and would
        // recurse without end.
        return drawableText(*m_flag, style().font(ThemeManager::instance().textScale()));
    }

    // The letters read in the card's own face, not in the flag face's fallback.
    TextStyle shownStyle() const {
        TextStyle shown = style();
        if (shownFlag() != *m_flag)
            shown.family.clear();
        return shown;
    }

    static TextStyle style() {
        const TavoTheme& theme = currentTheme();
        TextStyle flag = theme.textTheme.titleMedium.withColor(theme.scheme.onSurface).toLight();
        flag.family = QStringLiteral("Twemoji");
        return flag;
    }

    std::optional<QString> m_flag;
};

PublicIP::PublicIP(FigureCardServices& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services) {
    auto* body = new QWidget;
    QVBoxLayout* column = bodyColumn(body, int(baseInfoEdgeInsets().top()) - 8);

    auto* header = new QWidget(body);
    header->setObjectName(QStringLiteral("detectionHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_badge = new Badge(header);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    row->addSpacing(kBadgeGap);
    m_title = new TooltipText(QString(), {}, header);
    // Maximum lets the title shrink but not grow past its text, so the info button stays right
    // beside it and the stretch at the end takes the remaining width.
    m_title->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    row->addSpacing(kInfoGap);
    m_info = new InfoButton(header);
    row->addWidget(m_info, 0, Qt::AlignVCenter);
    row->addStretch(1);
    column->addWidget(header);
    column->addStretch(1);
    m_line = newLine(body);
    column->addWidget(m_line);

    connect(m_info, &QAbstractButton::clicked, this,
            [this] { runDetached(showDetectionTip(), QStringLiteral("detection tip")); });

    // The options stay empty because the row built above is the header: its badge changes with the
    // result, and it holds a button.
    m_card = new CommonCard(body, CommonCard::Options{}, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
    keepGridHeight(*this, 1);

    // Needed once now, as the title was created without text or style and the button without a
    // fixed size. It also sets the header's height.
    applyTheme();
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, &PublicIP::applyTheme);
    m_watch = services.ref().watch(networkDetectionProvider,
                                   [this](const NetworkDetectionState& state) { showState(state); });
}

PublicIP::~PublicIP() {
    // Ended in the destructor's body, that is, before the members are destroyed.
    m_lifetime.end();
}

QString PublicIP::lineText() const {
    return textOf(m_line);
}

std::optional<QString> PublicIP::flagText() const {
    return m_badge->flag();
}

void PublicIP::showState(const NetworkDetectionState& state) {
    m_detection = state;
    // A known address wins even while isLoading is set, so a repeated lookup does not blank the
    // line. The circle appears only when there is nothing to show, and having neither an address
    // nor a lookup under way counts as a timeout.
    if (state.ipInfo) {
        m_badge->setFlag(countryCodeToEmoji(state.ipInfo->countryCode));
        m_state = AddressLineState::address;
        m_line->setChild(textLine(state.ipInfo->ip, lineStyle()), QStringLiteral("address"));
        return;
    }
    // Loading and timeout both fall back to the check icon, so the flag of an earlier address does
    // not linger.
    m_badge->setFlag(std::nullopt);
    if (state.isLoading) {
        m_state = AddressLineState::loading;
        m_line->setChild(loadingLine(), QStringLiteral("loading"));
        return;
    }
    m_state = AddressLineState::timeout;
    m_line->setChild(textLine(QStringLiteral("timeout"), lineStyle().withColor(QColor::fromRgba(kTimeoutColor))),
                     QStringLiteral("timeout"));
}

QCoro::Task<void> PublicIP::showDetectionTip() {
    const AppLocalizations& texts = appLocalizations();
    MessageOptions options;
    options.title = texts.tip();
    options.cancelable = false;
    // Nothing after the wait touches the card, so it does not matter to this coroutine whether the
    // card still exists when the dialog closes.
    QCoro::Task<std::optional<bool>> shown = m_services.showMessage(texts.detectionTip(), std::move(options));
    // Only a confirm button: whatever it gives, there is nothing to do after.
    co_await std::move(shown);
}

void PublicIP::applyTheme() {
    const TavoTheme& theme = currentTheme();
    TextStyle title = theme.textTheme.titleSmall;
    title.color = theme.scheme.onSurfaceVariant;
    m_title->setStyle(title);
    m_title->setText(appLocalizations().networkDetection());
    const int side = int(std::lround(kInfoIconSize * ThemeManager::instance().textScale()));
    m_info->setFixedSize(side, side);
    m_line->setFixedHeight(lineHeight());
    if (auto* text = qobject_cast<TooltipText*>(m_line->child())) {
        // The new style would wipe out the timeout colour, so it is applied again according to
        // m_state. The text itself needs no renewal: it is either an address or a fixed word.
        text->setStyle(m_state == AddressLineState::timeout
                           ? lineStyle().withColor(QColor::fromRgba(kTimeoutColor))
                           : lineStyle());
    }
    // Found by its object name, so the name here must match the one set in the constructor. A
    // measured height of 20.4 gives 21 + 16 = 37.
    if (QWidget* header = findChild<QWidget*>(QStringLiteral("detectionHeader")))
        header->setFixedHeight(int(std::ceil(ThemeManager::instance().measure().titleMediumHeight())) + 16);
    // The badge's size hint depends on the theme's font and the text scale, and no setFlag() call
    // accompanies such a change.
    m_badge->updateGeometry();
}

void PublicIP::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        applyTheme();
}

} // namespace velyn

#include "moc_address_cards.cpp"
