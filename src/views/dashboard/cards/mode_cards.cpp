/*
 * Builds the card that chooses between rule and global mode and the card that switches TUN. Clicks
 * on the mode buttons and the switch start detached requests to the services, and what the cards
 * show follows the configuration and, for TUN, also the state really in force. Each card sets its
 * first state in the constructor and only then starts listening, and later changes pass a check
 * that drops those which alter nothing shown. The buttons, the tile and the texts paint themselves
 * with the palette read at each paint, so a theme change needs no more than a repaint.
 */
#include "dashboard/cards/mode_cards.h"

#include "common/detached.h"
#include "dashboard/cards/card_services.h"
#include "dashboard/cards/card_style.h"
#include "dashboard/cards/mode_help_sheet.h"
#include "l10n/app_localizations.h"
#include "models/clash_config.h"
#include "state/app_state_providers.h"
#include "state/settings_providers.h"
#include "state/state_container.h"
#include "theme/theme_manager.h"
#include "widgets/accessibility/accessibility.h"
#include "widgets/cards/tavo_card.h"
#include "widgets/motion/animation_controller.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

#include <chrono>
#include <cmath>

namespace velyn {

namespace {

struct ModeStyle {
    static constexpr QMargins modePadding{4, 4, 4, 4};
    static constexpr int modeSpacing = 4;
    static constexpr qreal icon = 16;
    static constexpr qreal iconGap = 6;
    static constexpr qreal labelSize = 13;
    static constexpr qreal radius = 10;
    static constexpr std::chrono::milliseconds fillTime{200};
    static constexpr qreal helpIcon = 17;
    static constexpr QMargins tunPadding{14, 12, 10, 12};
    static constexpr int tile = 38;
    static constexpr qreal tileBorder = 0.7;
    static constexpr qreal rocket = 18;
    static constexpr int tileGap = 12;
    static constexpr qreal titleSize = 16;
    static constexpr qreal stateSize = 11;
    static constexpr int stateGap = 3;
};

// The keyboard focus: a thin accent outline just inside the control's shape.
void paintFocusRing(QPainter& painter, const QRectF& box, qreal radius, const QColor& accent) {
    // Saved and restored so that the caller's pen and brush survive the ring.
    painter.save();
    painter.setPen(QPen(accent, 1.5));
    painter.setBrush(Qt::NoBrush);
    // A pen paints half its width on each side of the path. Moving the path in by 1.5 / 2 = 0.75
    // px keeps the whole stroke inside the box, and taking the same off the radius, 10 to 9.25,
    // keeps the corners parallel to the shape.
    const QRectF ring = box.adjusted(0.75, 0.75, -0.75, -0.75);
    painter.drawRoundedRect(ring, radius - 0.75, radius - 0.75);
    painter.restore();
}

// Turns one of the icon functions into the builder a button keeps. The function pointer is
// captured by value, so nothing has to outlive the result.
IconBuilder iconOf(IconSvg (*make)(std::optional<QColor>, std::optional<qreal>)) {
    return [make](std::optional<QColor> color, std::optional<qreal> size) { return make(color, size); };
}

// The rocket tile of the TUN card: tinted with the accent icon while on, a plain fill with a grey icon off.
class TunTile final : public QWidget {
public:
    explicit TunTile(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(ModeStyle::tile, ModeStyle::tile);
    }

    void setOn(bool on) {
        m_on = on;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const cards::CardPalette palette = cards::CardPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half the border's width, 0.35 px, moves the outline in so that the widget's edge does
        // not cut it.
        const qreal half = ModeStyle::tileBorder / 2;
        const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
        painter.setPen(QPen(palette.tileBorder, ModeStyle::tileBorder));
        painter.setBrush(m_on ? palette.tintedFill : palette.tileOffFill);
        painter.drawRoundedRect(box, ModeStyle::radius, ModeStyle::radius);
        const QColor iconColor = m_on ? palette.accent : palette.muted;
        // Centres the icon: (38 - 18) / 2 = 10 px on each side.
        const qreal inset = (ModeStyle::tile - ModeStyle::rocket) / 2;
        cards::paintIcon(painter, cards::resized(TavoIcons::rocket(iconColor), ModeStyle::rocket),
                         QPointF(inset, inset));
    }

private:
    bool m_on = false;
};

// The TUN card's title and, under it, its state in small capitals.
class TunTexts final : public QWidget {
public:
    explicit TunTexts(QWidget* parent)
        : QWidget(parent) {
        // Takes spare width but holds the height of its hint, so the row cannot squeeze the two
        // lines.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void setTexts(QString title, QString state, bool on) {
        m_title = std::move(title);
        m_state = std::move(state);
        m_on = on;
        updateGeometry();
        update();
    }

    // The width is only a wish, since the layout stretches this widget and long texts are elided.
    // The height is both lines and the gap between them, rounded up so that a fraction of a pixel
    // does not cut the lower line.
    QSize sizeHint() const override {
        const qreal title = QFontMetricsF(titleFont()).height();
        const qreal state = QFontMetricsF(stateFont()).height();
        return {120, int(std::ceil(title + ModeStyle::stateGap + state))};
    }
    // May shrink to 40 px of width in a narrow column, but never below the two lines in height.
    QSize minimumSizeHint() const override { return {40, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        const cards::CardPalette palette = cards::CardPalette::current();
        QPainter painter(this);
        const QFont title = titleFont();
        const QFont state = stateFont();
        const qreal titleHeight = QFontMetricsF(title).height();
        const qreal stateHeight = QFontMetricsF(state).height();
        // Centres both lines as one block: at a height of 40 with lines of 20 and 14 px, (40 - 20
        // - 3 - 14) / 2 = 1.5 px stay free above.
        const qreal top = (height() - titleHeight - ModeStyle::stateGap - stateHeight) / 2;
        painter.setFont(title);
        painter.setPen(palette.primaryText);
        const QRectF titleBox(0, top, width(), titleHeight);
        painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         cards::elidedLine(m_title, title, width()));
        painter.setFont(state);
        painter.setPen(m_on ? palette.accent : palette.muted);
        const QRectF stateBox(0, titleBox.bottom() + ModeStyle::stateGap, width(), stateHeight);
        painter.drawText(stateBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         cards::elidedLine(m_state.toUpper(), state, width()));
    }

private:
    static QFont titleFont() { return cards::cardFont(ModeStyle::titleSize, 600); }
    static QFont stateFont() { return cards::cardFont(ModeStyle::stateSize, 600); }

    QString m_title;
    QString m_state;
    bool m_on = false;
};

} // namespace

// ---- Mode button
// ---------------------------------------------------------------------------------------------------

ModeButton::ModeButton(IconBuilder icon, QWidget* parent)
    : QAbstractButton(parent)
    , m_icon(std::move(icon))
    , m_fill(new motion::AnimationController(ModeStyle::fillTime, this)) {
    setCursor(Qt::PointingHandCursor);
    // Reached by the keyboard only, so that a click leaves no focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Each step of the fill animation repaints the button, since paintEvent reads the animation's
    // value.
    connect(m_fill, &motion::AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, qOverload<>(&QWidget::update));
}

// Moves the button to the other look and tells assistive technology. A repeated value is dropped
// first, so it neither announces anything nor starts the animation again.
void ModeButton::setSelected(bool selected) {
    if (m_selected == selected)
        return;
    // Stored before the announcement, so that whoever reads the state in answer to it finds the
    // new one.
    m_selected = selected;
    announceStateChange(this);
    // Only a visible button fades. A hidden one jumps to the end value, so the choice set while
    // the card is being built is there at once when the card first appears.
    if (isVisible())
        m_fill->animateTo(selected ? 1.0 : 0.0);
    else
        m_fill->setValue(selected ? 1.0 : 0.0);
    // The label's colour and weight depend on the selection and not on the fill, so a repaint is
    // asked for apart from the animation.
    update();
}

qreal ModeButton::fillValue() const {
    return m_fill->value();
}

QSize ModeButton::sizeHint() const {
    // Measured in the bold weight of a selected button even when it is not selected, so that a
    // change of mode does not change the hint. A label of 40.3 px gives 16 + 6 + 40.3, rounded up
    // to 63, and 20 px of air make 83.
    const QFontMetricsF metrics(cards::cardFont(ModeStyle::labelSize, 700));
    const int width =
        int(std::ceil(ModeStyle::icon + ModeStyle::iconGap + metrics.horizontalAdvance(text()))) + 20;
    return {width, kHeight};
}

QSize ModeButton::minimumSizeHint() const {
    // 16 + 16 = 32 px, enough for the icon; the label gives way first, by eliding.
    return {int(ModeStyle::icon) + 16, kHeight};
}

void ModeButton::paintEvent(QPaintEvent*) {
    const cards::CardPalette palette = cards::CardPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal fill = m_fill->value();
    if (fill > 0) {
        QColor tinted = palette.tintedFill;
        // The fill scales the tint's own alpha instead of replacing it: a tint of alpha 0.2 is
        // drawn with 0.1 halfway through.
        tinted.setAlphaF(float(tinted.alphaF() * fill));
        painter.setPen(Qt::NoPen);
        painter.setBrush(tinted);
        painter.drawRoundedRect(QRectF(rect()), ModeStyle::radius, ModeStyle::radius);
    }
    // Drawn after the tint so that the ring lies on top of it.
    if (hasFocus())
        paintFocusRing(painter, QRectF(rect()), ModeStyle::radius, palette.accent);
    const QColor color = m_selected ? palette.accent : palette.muted;
    const QFont font = cards::cardFont(ModeStyle::labelSize, m_selected ? 700 : 500);
    // What the label may take: in a button 100 px wide, 100 - 16 - 6 - 8 = 70 px, the last 8 being
    // kept free at the sides.
    const qreal room = width() - ModeStyle::icon - ModeStyle::iconGap - 8;
    const QString label = cards::elidedLine(text(), font, room);
    const qreal labelWidth = QFontMetricsF(font).horizontalAdvance(label);
    const qreal total = ModeStyle::icon + ModeStyle::iconGap + labelWidth;
    // Icon and label are centred together, measured with the label as elided. With a label of 40
    // px in 100 px the pair takes 62, so the icon starts at 19 and the text at 41.
    const qreal left = (width() - total) / 2;
    cards::paintIcon(painter, m_icon(color, ModeStyle::icon),
                     QPointF(left, (height() - ModeStyle::icon) / 2));
    painter.setFont(font);
    painter.setPen(color);
    // One pixel beyond the measured width, so that rounding does not clip the last letter.
    painter.drawText(QRectF(left + ModeStyle::icon + ModeStyle::iconGap, 0, labelWidth + 1, height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
}

// ---- Help button
// ---------------------------------------------------------------------------------------------------

ModeHelpButton::ModeHelpButton(std::function<QString()> about, QWidget* parent)
    : QAbstractButton(parent)
    , m_about(std::move(about)) {
    setObjectName(QStringLiteral("modeHelpButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(kDiameter, kDiameter);
    retranslate();
    // The sheet is a coroutine that a click cannot wait for, so it runs detached; the button goes
    // along as the widget it is opened from.
    connect(this, &QAbstractButton::clicked, this,
            [this] { runDetached(showModeHelpSheet(*this), QStringLiteral("showModeHelpSheet")); });
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, qOverload<>(&QWidget::update));
}

QSize ModeHelpButton::sizeHint() const {
    return {kDiameter, kDiameter};
}

// Only the circle takes clicks, matching the round highlight. The squared distance is compared
// with the squared radius, which spares a root; a corner lies about 1.41 radii from the centre and
// so falls outside.
bool ModeHelpButton::hitButton(const QPoint& pos) const {
    const QPointF centre = QRectF(rect()).center();
    const QPointF d = QPointF(pos) - centre;
    return d.x() * d.x() + d.y() * d.y() <= (kDiameter / 2.0) * (kDiameter / 2.0);
}

// The button renews its own texts from Qt's language event, so the cards holding it have nothing
// to do for it when the language changes.
void ModeHelpButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// Calls `m_about` each time instead of keeping its text, so the description comes in the current
// language too; without a function it is empty.
void ModeHelpButton::retranslate() {
    setAccessibleName(appLocalizations().modeHelpTitle());
    setAccessibleDescription(m_about ? m_about() : QString());
    setToolTip(appLocalizations().modeHelpTitle());
}

void ModeHelpButton::paintEvent(QPaintEvent*) {
    const cards::CardPalette palette = cards::CardPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A press wins over hovering: the disc has alpha 0.16 while held down and 0.08 under the
    // pointer alone.
    if (isDown() || underMouse()) {
        QColor hover = palette.muted;
        hover.setAlphaF(isDown() ? 0.16f : 0.08f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(hover);
        painter.drawEllipse(QRectF(rect()));
    }
    if (hasFocus())
        paintFocusRing(painter, QRectF(rect()), kDiameter / 2.0, palette.accent);
    const qreal inset = (kDiameter - ModeStyle::helpIcon) / 2;
    cards::paintIcon(painter, cards::helpOutlineIcon(palette.muted, ModeStyle::helpIcon),
                     QPointF(inset, inset));
}

// ---- Mode card
// -----------------------------------------------------------------------------------------------------

ProxyModeCard::ProxyModeCard(DashboardCardServices& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services) {
    setObjectName(QStringLiteral("proxyModeCard"));
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ModeStyle::modeSpacing);
    // The two halves are one radio group, named by the card's title; the help button stands beside it.
    auto* halves = new QWidget(row);
    halves->setObjectName(QStringLiteral("modeChoices"));
    markAsChoiceGroup(halves, QAccessible::Grouping);
    setAccessibleNameFollowingLanguage(halves, [] { return appLocalizations().outboundMode(); });
    auto* halvesLayout = new QHBoxLayout(halves);
    halvesLayout->setContentsMargins(0, 0, 0, 0);
    halvesLayout->setSpacing(ModeStyle::modeSpacing);
    m_rule = new ModeButton(iconOf(&TavoIcons::ruleMode), halves);
    m_rule->setObjectName(QStringLiteral("ruleMode"));
    m_global = new ModeButton(iconOf(&TavoIcons::globalMode), halves);
    m_global->setObjectName(QStringLiteral("globalMode"));
    m_help = new ModeHelpButton([] { return appLocalizations().outboundMode(); }, row);
    // Equal stretch gives both halves the same share of the width, whatever the length of their
    // labels, while the help button keeps its fixed size.
    halvesLayout->addWidget(m_rule, 1);
    halvesLayout->addWidget(m_global, 1);
    layout->addWidget(halves, 1);
    layout->addWidget(m_help, 0, Qt::AlignVCenter);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The panel has no click of its own; only the buttons inside it act.
    outer->addWidget(new TavoCard(row, ModeStyle::modePadding, {}, this));

    // The services outlive the card; a tap asks for the mode even when it is the mode already.
    DashboardCardServices* shared = &m_services;
    auto* choices = new ChoiceButtons(this);
    choices->addButton(m_rule);
    choices->addButton(m_global);
    // The click does not select the button. The selection moves in showMode(), once the
    // configuration carries the new mode, so a request without effect leaves the display as it
    // was.
    connect(m_rule, &QAbstractButton::clicked, this,
            [shared] { runDetached(shared->changeMode(Mode::rule), QStringLiteral("changeMode")); });
    connect(m_global, &QAbstractButton::clicked, this,
            [shared] { runDetached(shared->changeMode(Mode::global), QStringLiteral("changeMode")); });
    connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this,
            [this] { refreshTexts(); });

    refreshTexts();
    // The first mode is set directly, because showMode() returns early when the mode equals
    // `m_mode` and could leave the buttons unset.
    m_mode = services.ref().read(patchClashConfigProvider).mode;
    m_rule->setSelected(m_mode == Mode::rule);
    m_global->setSelected(m_mode == Mode::global);
    m_config =
        services.ref().listen(patchClashConfigProvider,
                              [this](const ClashConfig&, const ClashConfig& next) { showMode(next.mode); });
}

ProxyModeCard::~ProxyModeCard() = default;

void ProxyModeCard::showMode(Mode mode) {
    // Only a change of mode reaches the buttons; the rest of the configuration is not theirs.
    if (mode == m_mode)
        return;
    // Each button is compared with its own mode. From rule to global one fades out while the other
    // fades in; a mode that is neither would leave both unselected.
    m_mode = mode;
    m_rule->setSelected(mode == Mode::rule);
    m_global->setSelected(mode == Mode::global);
}

// Only the labels depend on the language; the selection is left alone.
void ProxyModeCard::refreshTexts() {
    const AppLocalizations& texts = appLocalizations();
    m_rule->setText(texts.ruleMode());
    m_global->setText(texts.globalMode());
}

// ---- TUN card
// ------------------------------------------------------------------------------------------------------

TunToggleCard::TunToggleCard(DashboardCardServices& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services) {
    setObjectName(QStringLiteral("tunToggleCard"));
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* tile = new TunTile(row);
    // Kept under the type the header declares, because TunTile and TunTexts exist only in this
    // file; showEnabled() casts them back.
    m_tile = tile;
    auto* texts = new TunTexts(row);
    m_texts = texts;
    m_help = new ModeHelpButton([] { return appLocalizations().tunMode(); }, row);
    m_switch = new QCheckBox(row);
    m_switch->setObjectName(QStringLiteral("tunSwitch"));
    m_switch->setCursor(Qt::PointingHandCursor);
    layout->addWidget(tile, 0, Qt::AlignVCenter);
    layout->addSpacing(ModeStyle::tileGap);
    // The texts take all the spare width, which pushes the help button and the switch to the right
    // edge.
    layout->addWidget(texts, 1);
    layout->addWidget(m_help, 0, Qt::AlignVCenter);
    layout->addSpacing(4);
    layout->addWidget(m_switch, 0, Qt::AlignVCenter);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new TavoCard(row, ModeStyle::tunPadding, {}, this));

    DashboardCardServices* shared = &m_services;
    // Listens to clicked and not toggled: setChecked() does not emit clicked, so the switch
    // following the state can never start a request. The passed value is left unused, as it is
    // only the box's own flip.
    connect(m_switch, &QCheckBox::clicked, this, [this, shared](bool) {
        // The switch shows what is in force: the click only asks for the other state, and the switch
        // moves when TUN really comes or goes.
        {
            // The box has already flipped itself when the click arrives. It is set back silently,
            // and the blocker ends with this block, before any request starts.
            const QSignalBlocker block(m_switch);
            m_switch->setChecked(m_enabled);
        }
        // Shown off while the setting wants TUN: the core's rights were not granted, and turning the
        // switch on asks for them again rather than taking the wish back.
        const bool wanted = shared->ref().read(patchClashConfigProvider).tun.enable;
        // With tun.enable true but TUN not really running, the card shows off and the click
        // retries. Shown off with tun.enable false, or shown on, the click goes to updateTun().
        if (!m_enabled && wanted)
            runDetached(shared->retryTun(), QStringLiteral("retryTun"));
        else
            runDetached(shared->updateTun(), QStringLiteral("updateTun"));
    });
    // The state stays as it is; showing it again fetches the title, the state text and the
    // switch's accessible name in the new language.
    connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this,
            [this] { showEnabled(m_enabled); });

    showEnabled(inForce());
    // Two listeners, because the wish and the real state can change apart and in either order, and
    // inForce() needs both.
    m_config = services.ref().listen(patchClashConfigProvider,
                                     [this](const ClashConfig&, const ClashConfig&) { follow(); });
    m_realTun = services.ref().listen(realTunEnableProvider, [this](bool, bool) { follow(); });
}

TunToggleCard::~TunToggleCard() = default;

QString TunToggleCard::titleText() const {
    return appLocalizations().tunMode();
}

QString TunToggleCard::stateText() const {
    // Reads the stored state, so `m_enabled` has to be set before this is asked.
    return m_enabled ? appLocalizations().enabled() : appLocalizations().disabled();
}

// On only when the configuration wants TUN and it is really running: wanted but not running counts
// as off, and so does running but no longer wanted.
bool TunToggleCard::inForce() const {
    ProviderContainer& ref = m_services.ref();
    return ref.read(patchClashConfigProvider).tun.enable && ref.read(realTunEnableProvider);
}

// Passes on only a change of the combined result. A new mode in the same configuration, or
// tun.enable turning true while TUN is not yet running, leaves the card untouched.
void TunToggleCard::follow() {
    if (const bool enabled = inForce(); enabled != m_enabled)
        showEnabled(enabled);
}

// The one place where tile, texts and switch are set, so they cannot show different states.
void TunToggleCard::showEnabled(bool enabled) {
    // Comes first, because stateText() below reads it.
    m_enabled = enabled;
    static_cast<TunTile*>(m_tile)->setOn(enabled);
    static_cast<TunTexts*>(m_texts)->setTexts(titleText(), stateText(), enabled);
    // The check box has no text of its own, so assistive technology gets the card's title as its
    // name.
    m_switch->setAccessibleName(titleText());
    // Keeps the box from signalling a change that follows the state and was not made by the user.
    const QSignalBlocker block(m_switch);
    m_switch->setChecked(enabled);
}

} // namespace velyn

#include "moc_mode_cards.cpp"
