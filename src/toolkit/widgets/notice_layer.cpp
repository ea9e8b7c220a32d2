/*
 * Shows the newest of the status manager's messages as a card near the top right of the overlay
 * host, with an optional action button and a sideways swipe to dismiss. The layer follows the
 * manager's signal, swaps cards through a fade-through box and animates its own height from the
 * old card's to the new one's. Cards do not remove themselves: they cancel their message by id and
 * leave the rest to the manager. The layer is larger than the card by the shadow's margins, so
 * card measures and layer measures must be kept apart.
 */
#include "widgets/notice_layer.h"

#include "theme/theme_manager.h"
#include "widgets/elided_text.h"
#include "widgets/overlay_button.h"
#include "widgets/overlay_host.h"
#include "widgets/status_manager.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velyn {

namespace {

// The notice card's measures.
struct NoticeStyle {
    static constexpr int edgeInset = 12; // from the overlay's sides
    static constexpr int topGap = 8;     // under the overlay top offset
    static constexpr int maxWidth = 500;
    static constexpr int minHeight = 54;
    static constexpr int paddingX = 16;
    static constexpr int paddingY = 8;
    static constexpr int actionGap = 16;
    static constexpr qreal radius = 14;
    static constexpr int maxLines = 3;
    // A card 500 wide has to be dragged more than 166.7 pixels, so 167 dismisses it and 166 does
    // not.
    static constexpr qreal swipeFraction = 1.0 / 3; // of the card's width
    static constexpr std::chrono::milliseconds heightSmoothing{100};
    // Elevation 10: a soft, slightly lowered shade.
    static constexpr QRgb shadowColour = 0x47000000;
    static constexpr QPointF shadowOffset{0, 4};
    static constexpr qreal shadowBlur = 12;
};

QFont noticeFont() {
    return currentTheme().textTheme.labelLarge.font(ThemeManager::instance().textScale());
}

qreal noticeLineHeight() {
    return currentTheme().textTheme.labelLarge.lineHeight(ThemeManager::instance().textScale());
}

} // namespace

// ---- NoticeCard -------------------------------------------------------------------------------------------

NoticeCard::NoticeCard(const CommonMessage& message, StatusManager& status, QWidget* parent)
    : QWidget(parent)
    , m_message(message)
    , m_status(status) {
    setFont(noticeFont());
    if (message.actionState) {
        m_action = new OverlayButton(OverlayButton::Variant::tonal, message.actionState->label, this);
        connect(m_action, &OverlayButton::clicked, this, &NoticeCard::runAction);
    }
}

void NoticeCard::runAction() {
    // The card goes with the notice; keep what the action needs first.
    const Operation<void()> action = m_message.actionState->action;
    m_status.cancelMessage(m_message.id);
    if (action)
        action();
}

// A 500 wide card leaves 468 for text; an action button 80 wide takes another 96 with its gap,
// leaving 372. The floor of 1 keeps the width positive on very narrow cards.
qreal NoticeCard::textWidth(int cardWidth) const {
    qreal width = cardWidth - 2 * NoticeStyle::paddingX;
    if (m_action)
        width -= NoticeStyle::actionGap + m_action->sizeHint().width();
    return std::max<qreal>(1, width);
}

QStringList NoticeCard::linesAt(int cardWidth) const {
    return elidedLines(m_message.text, font(), textWidth(cardWidth), NoticeStyle::maxLines);
}

QStringList NoticeCard::displayedLines() const {
    return linesAt(width());
}

// Wraps the text at the given width and takes the taller of text and button. With a line height of
// 20, three lines give 60 + 16 = 76, while one line gives 36 and is raised to the minimum of 54.
int NoticeCard::heightForWidth(int width) const {
    const qreal text = linesAt(width).size() * noticeLineHeight();
    const int action = m_action ? m_action->sizeHint().height() : 0;
    const int content = int(std::ceil(std::max<qreal>(text, action))) + 2 * NoticeStyle::paddingY;
    return std::max(NoticeStyle::minHeight, content);
}

QSize NoticeCard::sizeHint() const {
    return {NoticeStyle::maxWidth, heightForWidth(NoticeStyle::maxWidth)};
}

void NoticeCard::resizeEvent(QResizeEvent*) {
    if (!m_action)
        return;
    const QSize hint = m_action->sizeHint();
    m_action->setGeometry(width() - NoticeStyle::paddingX - hint.width(), (height() - hint.height()) / 2,
                          hint.width(), hint.height());
}

void NoticeCard::paintEvent(QPaintEvent*) {
    const ColorScheme& scheme = currentTheme().scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(scheme.surfaceContainerHigh);
    painter.drawRoundedRect(QRectF(rect()), NoticeStyle::radius, NoticeStyle::radius);

    const QStringList lines = displayedLines();
    const qreal lineHeight = noticeLineHeight();
    // Centres the block of lines, which matters when the minimum height or the button makes the
    // card taller than its text.
    qreal y = (height() - lines.size() * lineHeight) / 2;
    painter.setPen(scheme.onSurfaceVariant);
    painter.setFont(font());
    const qreal width = textWidth(this->width());
    for (const QString& line : lines) {
        painter.drawText(QRectF(NoticeStyle::paddingX, y, width, lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

void NoticeCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // Global coordinates, because the card moves under the pointer: local ones would shift with
    // each move and distort the distance. Having a value here also marks a drag as running.
    m_dragStartX = event->globalPosition().x();
    m_restX = x();
}

void NoticeCard::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragStartX)
        return;
    move(m_restX + int(std::lround(event->globalPosition().x() - *m_dragStartX)), y());
}

void NoticeCard::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragStartX)
        return;
    const qreal dx = event->globalPosition().x() - *m_dragStartX;
    m_dragStartX.reset();
    // Counts in both directions. The card stays where it was dropped when dismissed, and returns
    // to its resting place otherwise.
    if (std::abs(dx) > width() * NoticeStyle::swipeFraction) {
        m_status.cancelMessage(m_message.id);
        return;
    }
    move(m_restX, y());
}

// ---- NoticeLayer ------------------------------------------------------------------------------------------

NoticeLayer::NoticeLayer(OverlayHost& host, StatusManager& status)
    : QWidget(&host)
    , m_host(host)
    , m_status(status) {
    setObjectName(QStringLiteral("noticeLayer"));
    m_box = new motion::FadeThroughBox(this, Qt::AlignVCenter | Qt::AlignRight);
    hide();
    connect(&status, &StatusManager::shownChanged, this, &NoticeLayer::rebuild);
    connect(&host, &OverlayHost::resized, this, &NoticeLayer::relayout);
    connect(&host, &OverlayHost::topOffsetChanged, this, &NoticeLayer::relayout);
    // Interpolates between the two heights: from 54 to 76, t = 0.5 gives 65. The target is read at
    // each step, so a relayout during the run redirects it.
    connect(&m_heightProgress, &motion::AnimationController::valueChanged, this, [this](qreal t) {
        setLayerHeight(int(std::lround(m_fromHeight + (m_targetHeight - m_fromHeight) * t)));
    });
}

// A host 400 wide gives 376, one 800 wide is limited to 500, and one narrower than the two insets
// gives 0 instead of a negative width.
int NoticeLayer::cardWidth(int available) {
    return std::max(0, std::min(available - 2 * NoticeStyle::edgeInset, NoticeStyle::maxWidth));
}

// Null for an empty box and also for the placeholder widget, so callers can read null as no
// notice.
NoticeCard* NoticeLayer::card() const {
    return qobject_cast<NoticeCard*>(m_box->child());
}

void NoticeLayer::rebuild() {
    const QList<CommonMessage>& shown = m_status.shown();
    NoticeCard* current = card();
    // The same newest message keeps its card, along with any drag in progress, even when older
    // messages in the list changed.
    if (!shown.isEmpty() && current && current->message().id == shown.last().id)
        return;
    if (shown.isEmpty() && !current)
        return;
    const int width = cardWidth(m_host.width());
    NoticeCard* next = shown.isEmpty() ? nullptr : new NoticeCard(shown.last(), m_status);
    // Must be read before the layer is resized below. It is 0 while the layer is hidden, so a
    // first notice grows from nothing.
    m_fromHeight = cardHeight();
    m_targetHeight = next ? next->heightForWidth(width) : 0;
    // Room for the taller of the two cards, so neither is squeezed while the layer's height moves
    // between them.
    m_box->setGeometry(kShadowRoom.left(), kShadowRoom.top(), width, std::max(m_fromHeight, m_targetHeight));
    // While nothing is shown the box holds an empty widget, so the last card fades through to nothing.
    if (next)
        m_box->setChild(next, next->message().id);
    else
        m_box->setChild(new QWidget, QStringLiteral("empty"));
    // After the swap, since it measures whichever card the box now holds.
    relayout();
    m_heightProgress.setValue(0);
    m_heightProgress.forward(NoticeStyle::heightSmoothing);
}

void NoticeLayer::relayout() {
    const int width = cardWidth(m_host.width());
    const int top = int(std::lround(m_host.topOffset())) + NoticeStyle::topGap;
    // Keeps the card's right edge 12 pixels from the host's: with a host 800 wide, the 500 wide
    // card starts at x = 288. The layer extends past this area by the shadow margins, and the box
    // is set in by the same amount.
    const QRect area(m_host.width() - NoticeStyle::edgeInset - width, top, width, cardHeight());
    setGeometry(area.marginsAdded(kShadowRoom));
    // Text may wrap differently at the new width. With no card the target stays as `rebuild` left
    // it.
    if (NoticeCard* current = card())
        m_targetHeight = current->heightForWidth(width);
    m_box->setGeometry(kShadowRoom.left(), kShadowRoom.top(), width, std::max(cardHeight(), m_targetHeight));
    // During a run the height belongs to the animation; setting it here would make the layer jump.
    if (!m_heightProgress.isAnimating())
        setLayerHeight(m_targetHeight);
    emit cardAreaChanged();
}

int NoticeLayer::cardHeight() const {
    // Asks about visibility relative to the parent, so a host that is itself hidden does not make
    // the card count as absent.
    return isVisibleTo(parentWidget()) ? std::max(0, height() - kShadowRoom.top() - kShadowRoom.bottom()) : 0;
}

void NoticeLayer::setLayerHeight(int height) {
    resize(width(), height + kShadowRoom.top() + kShadowRoom.bottom());
    // At height 0 the shadow margins would still leave a layer with a size, so it is hidden
    // explicitly.
    setVisible(height > 0);
    update();
    emit cardAreaChanged();
}

SoftShadow NoticeLayer::shadow() {
    return SoftShadow{QColor::fromRgba(NoticeStyle::shadowColour), NoticeStyle::shadowOffset,
                      NoticeStyle::shadowBlur};
}

void NoticeLayer::paintEvent(QPaintEvent*) {
    // While the last card fades out the box already holds the placeholder, so no shadow is drawn
    // then.
    if (!card())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Uses the animated height, not the card's final one, so the shadow grows and shrinks with the
    // layer.
    const QRect panel(kShadowRoom.left(), kShadowRoom.top(),
                      width() - kShadowRoom.left() - kShadowRoom.right(), cardHeight());
    shadow().paint(painter, panel, NoticeStyle::radius);
}

} // namespace velyn

#include "moc_notice_layer.cpp"
