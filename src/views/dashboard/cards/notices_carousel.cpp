/*
 * Shows the client info's notices one at a time in a tinted strip, moving on by timer or tap.
 * apply() reads the texts and passes a changed list to markLoaded, which sets the index, fade,
 * visibility and rotation together. The timer and advance() both go through showIndex, which
 * starts a cross-fade from the old text to the new. Painting works from the index, the outgoing
 * text and the fade's value, and keeps the broken lines of each text for as long as the width and
 * font stay the same.
 */
#include "dashboard/cards/notices_carousel.h"

#include "dashboard/cards/card_logic.h"
#include "dashboard/cards/card_services.h"
#include "dashboard/cards/card_style.h"
#include "theme/color_ext.h"
#include "theme/theme_manager.h"
#include "widgets/cards/tavo_card.h"
#include "widgets/elided_text.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/ui_clock.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace velyn {

namespace {

struct NoticeStyle {
    // The strip lines up with the dashboard's cards, whose panels sit inside the same margin.
    static constexpr QMargins outer = TavoCard::kShadowRoom;
    static constexpr qreal radius = 10;
    static constexpr qreal border = 0.8;
    static constexpr qreal fillAlpha = 0.06;
    static constexpr qreal borderAlpha = 0.30;
    static constexpr qreal padX = 12;
    static constexpr qreal padY = 9;
    static constexpr qreal icon = 13;
    static constexpr qreal iconGap = 8;
    static constexpr qreal textSize = 12;
    static constexpr int textWeight = 500;
    static constexpr int maxLines = 2;
};

QFont noticeFont() {
    return cards::cardFont(NoticeStyle::textSize, NoticeStyle::textWeight);
}

} // namespace

NoticesCarousel::NoticesCarousel(DashboardCardServices& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_rotation(new UiTimer(this))
    , m_fade(new motion::AnimationController(kFade, this)) {
    setObjectName(QStringLiteral("noticesCarousel"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The index wraps round: with three notices, 2 goes to (2 + 1) % 3 = 0.
    connect(m_rotation, &UiTimer::timeout, this, [this] {
        if (m_notices.size() > 1)
            showIndex((m_index + 1) % int(m_notices.size()));
    });
    connect(m_fade, &motion::AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        updateGeometry();
        update();
    });
    // Takes the info already there before listening for changes. As m_loaded is still false, even
    // an empty list gets through to markLoaded and leaves the strip hidden.
    apply();
    m_clientInfo = m_services.clientInfo().listen(
        [this](const std::optional<ClientInfo>&, const std::optional<ClientInfo>&) { apply(); });
}

NoticesCarousel::~NoticesCarousel() = default;

QString NoticesCarousel::currentText() const {
    // With an empty list the index is still 0, so this check, not the index, tells that there is
    // nothing to show.
    if (m_index < 0 || m_index >= m_notices.size())
        return {};
    return m_notices.at(m_index);
}

bool NoticesCarousel::isRotating() const {
    return m_rotation->isActive();
}

bool NoticesCarousel::isFading() const {
    return m_fade->isAnimating();
}

void NoticesCarousel::apply() {
    QStringList notices = noticeTexts(m_services.clientInfo().state());
    // The same texts arriving again must not disturb the strip: the place, a running fade and the
    // rotation's period all go on. Only a different list starts from the first notice.
    if (m_loaded && notices == m_notices)
        return;
    // markLoaded starts the timer only for two or more notices, so without this stop a list that
    // shrank to one would leave it running.
    m_rotation->stop();
    markLoaded(std::move(notices));
}

void NoticesCarousel::markLoaded(QStringList notices) {
    // Both are read before m_notices is replaced, since afterwards the old index would point into
    // the new list. If the third notice was showing, its text is kept here to fade out while the
    // new first one fades in.
    const QString shown = currentText();
    const int previousIndex = m_index;
    m_notices = std::move(notices);
    // The lines are stored by text, so those of notices that are gone would only pile up.
    m_paintedLines.clear();
    m_loaded = true;
    m_index = 0;
    // The row is known by its place: back at the first place from another, the old row fades out; at the
    // same place a new text simply shows.
    if (previousIndex != 0 && !shown.isEmpty() && isVisible()) {
        m_fadingFrom = shown;
        m_fade->setValue(0);
        m_fade->forward();
    } else {
        m_fade->setValue(1);
        m_fadingFrom.clear();
    }
    updateShown();
    setCursor(m_notices.size() > 1 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (m_notices.size() > 1) {
        m_rotation->setSingleShot(false);
        m_rotation->start(kRotation);
    }
    // The new list's longest notice may take another number of lines, which changes the strip's
    // height.
    updateGeometry();
    update();
}

void NoticesCarousel::updateShown() {
    const bool wanted = m_loaded && !m_notices.isEmpty();
    if (parentWidget() || isVisible()) {
        setVisible(wanted);
        return;
    }
    // Not placed yet: only marked, so that it never opens as a window of its own; the layout it goes into
    // shows it or leaves it hidden by this mark.
    setAttribute(Qt::WA_WState_ExplicitShowHide, !wanted);
    setAttribute(Qt::WA_WState_Hidden, true);
}

void NoticesCarousel::advance() {
    if (m_notices.size() < 2)
        return;
    showIndex((m_index + 1) % int(m_notices.size()));
}

void NoticesCarousel::showIndex(int index) {
    // Without this, a request for the notice already shown would fade the text into itself.
    if (index == m_index)
        return;
    // Must be read before m_index changes, or the new text would be taken for the outgoing one. In
    // the middle of a fade, the text just coming in becomes the outgoing one and the earlier one
    // is dropped.
    m_fadingFrom = currentText();
    m_index = index;
    m_fade->setValue(0);
    m_fade->forward();
    update();
}

QRectF NoticesCarousel::boxRect() const {
    return QRectF(rect()).marginsRemoved(QMarginsF(NoticeStyle::outer));
}

qreal NoticesCarousel::textWidthFor(qreal boxWidth) const {
    // The padding counts on both sides, the icon and its gap once: a box of 300 leaves 300 - 24 -
    // 13 - 8 = 255 for the text. Measuring and painting share this sum, so both break the lines
    // alike.
    return boxWidth - 2 * NoticeStyle::padX - NoticeStyle::icon - NoticeStyle::iconGap;
}

QStringList NoticesCarousel::currentLines() const {
    return elidedLines(currentText(), noticeFont(), textWidthFor(boxRect().width()), NoticeStyle::maxLines);
}

int NoticesCarousel::heightForWidth(int width) const {
    const QFont font = noticeFont();
    const qreal textWidth = textWidthFor(width - NoticeStyle::outer.left() - NoticeStyle::outer.right());
    // As tall as the longest notice needs, so that the strip keeps its height while it rotates.
    qsizetype lines = 1;
    for (const QString& notice : m_notices)
        lines = std::max(lines, elidedLines(notice, font, textWidth, NoticeStyle::maxLines).size());
    const qreal line = QFontMetricsF(font).lineSpacing();
    // The icon sets the height only when the text is lower than its 13 pixels. With a line spacing
    // of 14.6, two lines give 18 + 29.2 = 47.2, rounded up below to 48 before the outer margins
    // are added.
    const qreal box = 2 * NoticeStyle::padY + std::max<qreal>(NoticeStyle::icon, qreal(lines) * line);
    return NoticeStyle::outer.top() + int(std::ceil(box)) + NoticeStyle::outer.bottom();
}

QSize NoticesCarousel::sizeHint() const {
    // Before the first layout the widget's own width says little, so the height is worked out for
    // at least 320.
    const int width = std::max(this->width(), 320);
    return {width, heightForWidth(width)};
}

QSize NoticesCarousel::minimumSizeHint() const {
    return {NoticeStyle::outer.left() + NoticeStyle::outer.right() + 80, heightForWidth(320)};
}

void NoticesCarousel::paintRow(QPainter& painter, const QRectF& box, const QString& text,
                               qreal opacity) const {
    if (text.isEmpty() || opacity <= 0)
        return;
    const cards::CardPalette palette = cards::CardPalette::current();
    const QFont font = noticeFont();
    const QFontMetricsF metrics(font);
    const qreal line = metrics.lineSpacing();
    const qreal textWidth = textWidthFor(box.width());
    // The stored lines hold for one text width and one font; a change of either drops them all. A
    // fade paints up to two texts at each step, and this saves breaking and eliding them again
    // every time.
    if (textWidth != m_paintedWidth || font != m_paintedFont) {
        m_paintedLines.clear();
        m_paintedWidth = textWidth;
        m_paintedFont = font;
    }
    auto cached = m_paintedLines.constFind(text);
    if (cached == m_paintedLines.constEnd())
        cached = m_paintedLines.insert(text, elidedLines(text, font, textWidth, NoticeStyle::maxLines));
    const QStringList lines = *cached;
    const qreal textHeight = qreal(lines.size()) * line;
    // The text stands as a block in the middle of a box sized for the longest notice: in a box 50
    // high, one line of 15 starts 17.5 below the top.
    const qreal top = box.top() + (box.height() - textHeight) / 2;

    // Saved and restored so that the outgoing row's opacity does not carry over to the row painted
    // after it.
    painter.save();
    painter.setOpacity(opacity);
    const qreal iconLeft = box.left() + NoticeStyle::padX;
    // The icon is centred on the first line, not on the block, so it stays beside the start of a
    // two-line notice.
    const qreal iconTop = top + (line - NoticeStyle::icon) / 2;
    cards::paintIcon(painter, cards::lightBulbIcon(palette.primaryText, NoticeStyle::icon),
                     QPointF(iconLeft, iconTop));
    painter.setFont(font);
    painter.setPen(palette.primaryText);
    const qreal textLeft = iconLeft + NoticeStyle::icon + NoticeStyle::iconGap;
    for (int i = 0; i < lines.size(); ++i) {
        const QRectF lineBox(textLeft, top + i * line, textWidth, line);
        painter.drawText(lineBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines.at(i));
    }
    painter.restore();
}

void NoticesCarousel::paintEvent(QPaintEvent*) {
    if (m_notices.isEmpty())
        return;
    const cards::CardPalette palette = cards::CardPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = boxRect();
    // A stroke lies half on each side of its path. Drawing the path 0.4 pixels inside the box
    // keeps the whole 0.8 border within it.
    const qreal half = NoticeStyle::border / 2;
    QPainterPath shape;
    shape.addRoundedRect(box.adjusted(half, half, -half, -half), NoticeStyle::radius, NoticeStyle::radius);
    painter.fillPath(shape, withAlphaF(palette.accent, NoticeStyle::fillAlpha));
    painter.strokePath(shape,
                       QPen(withAlphaF(palette.accent, NoticeStyle::borderAlpha), NoticeStyle::border));

    // Keeps both rows inside the rounded shape.
    painter.setClipPath(shape);
    const qreal t = m_fade->value();
    // The two opacities add up to 1: at a value of 0.25 the old text has 0.75 and the new one
    // 0.25. Once the fade is over, the old text is no longer drawn, though m_fadingFrom still
    // holds it, and the current one gets full opacity whatever the value.
    if (m_fade->isAnimating() && !m_fadingFrom.isEmpty())
        paintRow(painter, box, m_fadingFrom, 1 - t);
    paintRow(painter, box, currentText(), m_fade->isAnimating() ? t : 1.0);
}

void NoticesCarousel::mousePressEvent(QMouseEvent* event) {
    // Only the visible box takes taps; a press in the margin around it is ignored and goes on to
    // the parent.
    m_pressed = event->button() == Qt::LeftButton && boxRect().contains(event->position());
    if (!m_pressed)
        event->ignore();
}

void NoticesCarousel::mouseReleaseEvent(QMouseEvent* event) {
    // The release has to land in the box as well, so dragging out of it cancels the tap.
    const bool tapped =
        m_pressed && event->button() == Qt::LeftButton && boxRect().contains(event->position());
    m_pressed = false;
    if (!tapped) {
        event->ignore();
        return;
    }
    // The tap moves on without restarting the period.
    advance();
}

void NoticesCarousel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

} // namespace velyn

#include "moc_notices_carousel.cpp"
