/*
 * Draws the invitation entry of the home shell's bars and turns a click on it into a tap. The
 * badge is not cached: every paint works it out from the client information and the badge memory,
 * and a change of either leads through refresh to a repaint. Selection lives in m_selected, while
 * m_fill carries the fade of the side bar's tint. A tap first marks the badge seen and then emits
 * tapped, and that order matters because the receiver may destroy the button.
 */
#include "invite/invite_nav_button.h"

#include "common/detached.h"
#include "home/home_style.h"
#include "shop/shop_widgets.h"
#include "theme/theme_manager.h"
#include "widgets/accessibility/accessibility.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace velyn {

namespace {

constexpr qreal kSideTile = 56;
constexpr qreal kBadgeMaxWidth = 54;

QColor entryColour(const TavoTheme& theme, bool selected) {
    return home::HomeShellStyle::itemColour(theme, selected);
}

} // namespace

InviteNavButton::InviteNavButton(home::NavForm form, bool selected,
                                 Notifier<std::optional<ClientInfo>>& clientInfo, InviteBadgeMemory& memory,
                                 QWidget* parent)
    : home::CustomNavEntry(parent)
    , m_form(form)
    , m_selected(selected)
    , m_clientInfo(clientInfo)
    , m_memory(memory)
    , m_fill(home::homeShellStyle().indicatorFade, this) {
    setObjectName(QStringLiteral("inviteEntry"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // Starts at the end value, so an entry built as selected has its full tint at once instead of
    // fading in.
    m_fill.setValue(selected ? 1.0 : 0.0);
    connect(&m_fill, &motion::AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, qOverload<>(&QWidget::update));
    m_subscriptions.push_back(m_clientInfo.listen([this](const auto&, const auto&) { refresh(); }));
    m_subscriptions.push_back(m_memory.seen().listen([this](const auto&, const auto&) { refresh(); }));
    // Called after the subscriptions exist, so the change that the read brings reaches refresh.
    // Later entries may call it too, because the memory reads its store once.
    runDetached(m_memory.load(), QStringLiteral("invite badge"));
    refresh();
}

QSize InviteNavButton::sizeHint() const {
    const home::HomeShellStyle& style = home::homeShellStyle();
    if (m_form == home::NavForm::sideBar)
        return {style.sideBarWidth, style.sideBarItemHeight};
    return {style.bottomBarHeight, style.bottomBarHeight};
}

void InviteNavButton::setSelected(bool selected) {
    if (m_selected == selected)
        return;
    // Changed before the announcement, so isSelected already gives the new state to whoever asks
    // during it.
    m_selected = selected;
    announceStateChange(this);
    if (selected)
        m_fill.forward();
    else
        m_fill.reverse();
    update();
}

QString InviteNavButton::badgeText() const {
    const InviteBadgeTexts texts = inviteBadgeTexts(m_clientInfo.state());
    return inviteBadgeShows(texts, m_memory.seen().state()) ? texts.badge : QString();
}

QString InviteNavButton::tooltipText() const {
    return inviteBadgeTexts(m_clientInfo.state()).tooltip;
}

void InviteNavButton::refresh() {
    setToolTip(m_form == home::NavForm::bottomBar ? tooltipText() : QString());
    update();
}

QRectF InviteNavButton::faceRect() const {
    if (m_form == home::NavForm::bottomBar)
        return QRectF(rect());
    // The tile is centred in the column: in a width of 72 it spans x from 8 to 64. Clicks beside
    // it are not taps.
    return QRectF((width() - kSideTile) / 2, 0, kSideTile, height());
}

void InviteNavButton::paintEvent(QPaintEvent*) {
    const TavoTheme& theme = currentTheme();
    const bool side = m_form == home::NavForm::sideBar;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face = faceRect();
    if (side) {
        const qreal fill = m_fill.value();
        if (fill > 0) {
            QColor tint = home::HomeShellStyle::selectedFill(theme);
            // Scales the theme's own alpha by the fade: an alpha of 0.2 at half way paints with
            // 0.1.
            tint.setAlphaF(float(tint.alphaF() * fill));
            QPainterPath shape;
            shape.addRoundedRect(face, 12, 12);
            painter.fillPath(shape, tint);
        }
    }

    const QColor colour = entryColour(theme, m_selected);
    const qreal iconSize = side ? 20 : 22;
    const qreal labelSize = side ? 9 : 10;
    const QFont labelFont = shop::shopFont(labelSize, m_selected ? 700 : 600);
    const qreal labelHeight = QFontMetricsF(labelFont).height();
    const QString badge = badgeText();
    const QFont badgeFont = shop::shopFont(8, 700);
    const QFontMetricsF badgeMetrics(badgeFont);
    const qreal badgeHeight = badge.isEmpty() ? 0 : badgeMetrics.height() + 2;
    const qreal gap = 4;
    // Only the side bar adds the badge to the stacked height, since the bottom bar lays it over
    // the icon. With a label 11 high and a badge 12 high the side block is 20 + 4 + 11 + 2 + 12 =
    // 49, and a face 61 high puts its top at 6. When the badge goes, the icon and label move down
    // to stay centred.
    const qreal block = iconSize + gap + labelHeight + (side && !badge.isEmpty() ? 2 + badgeHeight : 0);
    const qreal top = face.top() + (face.height() - block) / 2;
    const QRectF icon(face.center().x() - iconSize / 2, top, iconSize, iconSize);
    shop::paintShopIcon(painter, m_selected ? shop::ShopIcon::giftFilled : shop::ShopIcon::gift, icon,
                        colour);

    painter.setFont(labelFont);
    painter.setPen(colour);
    const QRectF label(face.left(), icon.bottom() + gap, face.width(), labelHeight);
    painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, QStringLiteral("邀请"));

    if (badge.isEmpty())
        return;
    const qreal textWidth = badgeMetrics.horizontalAdvance(badge);
    // Four pixels of padding on each side of the text.
    const qreal pillWidth = textWidth + 8;
    QRectF pill;
    qreal scale = 1;
    if (side) {
        // Under the label, scaled down to fit the tile when it is long.
        scale = std::min<qreal>(1.0, kBadgeMaxWidth / pillWidth);
        pill = QRectF(0, 0, pillWidth, badgeHeight);
        painter.save();
        // Centred by the scaled width, because the translation happens before the scaling. A text
        // 100 wide makes a pill of 108, so the scale is 0.5 and the pill is drawn 54 wide,
        // starting 27 left of the centre. A pill of 48 keeps scale 1.
        painter.translate(face.center().x() - pillWidth * scale / 2, label.bottom() + 2);
        painter.scale(scale, scale);
    } else {
        // Over the icon's upper right corner.
        pill = QRectF(0, 0, pillWidth, badgeHeight);
        painter.save();
        painter.translate(icon.right() - 6, icon.top() - badgeHeight / 2);
    }
    // Both branches have saved the painter and moved its origin to the pill's corner, so the
    // drawing from here is the same for both; the restore at the end pairs with either save.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kBadgeRed));
    painter.drawRoundedRect(pill, badgeHeight / 2, badgeHeight / 2);
    painter.setFont(badgeFont);
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter | Qt::TextSingleLine, badge);
    painter.restore();
}

void InviteNavButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !faceRect().contains(event->position())) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    event->accept();
}

void InviteNavButton::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPressed = m_pressed;
    // Cleared on the release of whichever button, before the checks, so a press that ends outside
    // the face leaves nothing behind for a later release.
    m_pressed = false;
    if (event->button() != Qt::LeftButton || !wasPressed || !faceRect().contains(event->position())) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // Runs up to its first wait right here, so the badge is already hidden when tapped goes out.
    // The rest of the write belongs to the memory and doesn't need this button.
    runDetached(m_memory.markSeen(inviteBadgeTexts(m_clientInfo.state()).badgeId),
                QStringLiteral("invite badge"));
    emit tapped(); // last: the shell may rebuild its bars now
}

home::NavEntryFactory inviteNavEntry(Notifier<std::optional<ClientInfo>>& clientInfo,
                                     InviteBadgeMemory& memory) {
    // The factory and the buttons it makes hold references, so the notifier and the memory must
    // outlive them all.
    return
        [&clientInfo, &memory](home::NavForm form, bool selected, QWidget* parent) -> home::CustomNavEntry* {
            return new InviteNavButton(form, selected, clientInfo, memory, parent);
        };
}

} // namespace velyn

#include "moc_invite_nav_button.cpp"
