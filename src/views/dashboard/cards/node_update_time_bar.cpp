/*
 * Shows the age of the current profile's node list as a centred mark and text, and starts an
 * update on a tap. Changes of the profile, its updating flag and the language, and the minute
 * tick, all end in refresh(), which works out m_state; painting, the cursor and taps then go by
 * that state. A tap runs from press to release into handleUpdate, which awaits the services on its
 * own. handleUpdate does not start the spinner: that follows the updating flag, watched under the
 * present profile's key.
 */
#include "dashboard/cards/node_update_time_bar.h"

#include "common/clock.h"
#include "common/detached.h"
#include "common/error_text.h"
#include "config_build/profile_extension.h"
#include "dashboard/cards/card_services.h"
#include "dashboard/cards/card_style.h"
#include "l10n/app_localizations.h"
#include "state/app_state_providers.h"
#include "state/derived_providers.h"
#include "state/state_container.h"
#include "theme/theme_manager.h"
#include "widgets/cards/tavo_card.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace velyn {

namespace {

struct BarStyle {
    static constexpr int sideMargin = TavoCard::kShadowRoom.left();
    static constexpr int height = 28;
    static constexpr qreal textSize = 12;
    static constexpr int textWeight = 500;
    static constexpr qreal icon = 14;
    static constexpr qreal spinner = 13;
    static constexpr qreal spinnerStroke = 2;
    static constexpr qreal markGap = 6;
};

QFont barFont() {
    return cards::cardFont(BarStyle::textSize, BarStyle::textWeight);
}

// The spinner is a pixel smaller than the icons. Eliding and painting both take the size from
// here, so the room reserved for the mark is the room it fills.
qreal markSize(UpdateBarState::Mark mark) {
    return mark == UpdateBarState::Mark::spinner ? BarStyle::spinner : BarStyle::icon;
}

} // namespace

NodeUpdateTimeBar::NodeUpdateTimeBar(DashboardCardServices& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_spinner(new SpinnerTurn(this, cards::kSpinnerTurn)) {
    setObjectName(QStringLiteral("nodeUpdateTimeBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_profileWatch =
        services.ref().listen(currentProfileProvider, [this](const std::optional<Profile>&,
                                                             const std::optional<Profile>&) { refresh(); });
    connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this, [this] { refresh(); });
    // No refresh() is needed here: m_state holds no colour, and textColor() reads the palette at
    // each paint.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        updateGeometry();
        update();
    });
    // The text grows old with the clock alone, without any change of the profile to announce it.
    new cards::MinuteRefresh(this, [this] { refresh(); });
    refresh();
}

NodeUpdateTimeBar::~NodeUpdateTimeBar() = default;

void NodeUpdateTimeBar::watchUpdating() {
    const std::optional<QString> key = m_profile
                                           ? std::optional<QString>(ProfileExtension::updatingKey(*m_profile))
                                           : std::optional<QString>();
    // refresh() comes through here each time, also when called by the very subscription held in
    // m_updatingWatch. With the key unchanged that subscription stays in place instead of being
    // replaced during its own callback.
    if (key == m_updatingKey)
        return;
    // Stored before listening, so that a refresh during the listen call would find the key settled
    // and return above. Without a profile the key is empty and an empty subscription replaces the
    // old one.
    m_updatingKey = key;
    m_updatingWatch =
        key ? m_services.ref().listen(isUpdatingProvider(*key), [this](bool, bool) { refresh(); })
            : Subscription();
}

void NodeUpdateTimeBar::refresh() {
    ProviderContainer& ref = m_services.ref();
    m_profile = ref.read(currentProfileProvider);
    // Must come after the profile is read and before the flag is: the key is made from the
    // profile, and the next line reads the flag under that key. In the other order a change of
    // profile would show the previous profile's flag.
    watchUpdating();
    const bool updating = m_updatingKey && ref.read(isUpdatingProvider(*m_updatingKey));
    m_state = updateBarState(m_profile, updating, Clock::instance().nowLocal(), appLocalizations());
    m_spinner->setActive(m_state.mark == UpdateBarState::Mark::spinner);
    setCursor(m_state.tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    updateShown();
    update();
}

void NodeUpdateTimeBar::updateShown() {
    if (parentWidget() || isVisible()) {
        setVisible(m_state.shown);
        return;
    }
    // Not placed yet: only marked, so that it never opens as a window of its own; the layout it goes into
    // shows it or leaves it hidden by this mark.
    setAttribute(Qt::WA_WState_ExplicitShowHide, !m_state.shown);
    // Hidden together with the explicit mark is what hide() leaves, and such a widget stays hidden
    // when its parent is shown. Hidden without the explicit mark is how a new widget starts, and
    // it appears with its parent.
    setAttribute(Qt::WA_WState_Hidden, true);
}

QColor NodeUpdateTimeBar::textColor() const {
    const cards::CardPalette palette = cards::CardPalette::current();
    return m_state.stale ? palette.stale : palette.muted;
}

bool NodeUpdateTimeBar::isSpinning() const {
    return m_spinner->isActive();
}

QString NodeUpdateTimeBar::shownText() const {
    // At a width of 320 with an icon, 320 - 14 - 6 leaves 300 pixels less the two side margins for
    // the text.
    const qreal room = width() - 2 * BarStyle::sideMargin - markSize(m_state.mark) - BarStyle::markGap;
    return cards::elidedLine(m_state.text, barFont(), room);
}

QCoro::Task<void> NodeUpdateTimeBar::handleUpdate() {
    if (!m_state.tappable || !m_profile)
        co_return;
    // The bar may be destroyed while the update runs, so what is needed after the await is taken
    // into locals first and `this` is not touched again. The profile is a copy, because refresh()
    // may replace m_profile in the meantime.
    const LifetimeWatch alive = m_lifetime.watch();
    DashboardCardServices& services = m_services;
    const Profile profile = *m_profile;
    std::exception_ptr failure;
    try {
        co_await services.updateProfile(profile);
    } catch (...) {
        // What this rethrows leaves the coroutine at once and is not told as a message; any other
        // failure is kept and handled after the handler.
        rethrowIfOwnerGone();
        failure = std::current_exception();
    }
    // Told only while the bar is still there to have asked.
    if (!failure || !alive.alive())
        co_return;
    const QString text = errorText(failure);
    // A text of nothing but blanks counts as none, and zhError words the failure instead.
    services.showNotifier(text.trimmed().isEmpty() ? zhError(failure) : text);
}

QSize NodeUpdateTimeBar::sizeHint() const {
    // The vertical policy is Fixed, so this height is the one the bar gets in a layout.
    return {320, BarStyle::height};
}

QSize NodeUpdateTimeBar::minimumSizeHint() const {
    return {80, BarStyle::height};
}

void NodeUpdateTimeBar::paintEvent(QPaintEvent*) {
    if (!m_state.shown)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = textColor();
    const QFont font = barFont();
    const QString text = shownText();
    const qreal mark = markSize(m_state.mark);
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text);
    // Mark, gap and text are centred as one group, using the width of the text after eliding. At a
    // width of 320 with an icon and a text of 120, the total is 140, the mark starts at 90 and the
    // text at 110.
    const qreal total = mark + BarStyle::markGap + textWidth;
    const qreal left = (width() - total) / 2;
    const QPointF markAt(left, (height() - mark) / 2);
    switch (m_state.mark) {
    case UpdateBarState::Mark::spinner:
        cards::paintSpinner(painter, QRectF(markAt, QSizeF(mark, mark)), color, BarStyle::spinnerStroke,
                            m_spinner->value());
        break;
    case UpdateBarState::Mark::refresh:
        cards::paintIcon(painter, TavoIcons::refresh(color, mark), markAt);
        break;
    case UpdateBarState::Mark::clock:
        cards::paintIcon(painter, TavoIcons::clock(color, mark), markAt);
        break;
    }
    painter.setFont(font);
    painter.setPen(color);
    // One pixel more than measured, so that rounding does not cut the last glyph.
    painter.drawText(QRectF(left + mark + BarStyle::markGap, 0, textWidth + 1, height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

void NodeUpdateTimeBar::mousePressEvent(QMouseEvent* event) {
    // An ignored press goes on to the parent, so a bar that takes no taps does not swallow clicks.
    m_pressed = m_state.tappable && event->button() == Qt::LeftButton;
    if (!m_pressed)
        event->ignore();
}

void NodeUpdateTimeBar::mouseReleaseEvent(QMouseEvent* event) {
    // The release must fall inside the bar too, so dragging off it cancels the tap. The state may
    // have changed since the press; handleUpdate checks again whether taps are taken.
    const bool tapped =
        m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (!tapped) {
        event->ignore();
        return;
    }
    runDetached(handleUpdate(), QStringLiteral("updateProfile"));
}

} // namespace velyn

#include "moc_node_update_time_bar.cpp"
