/*
 * Shows short texts one at a time on a bar over the bottom of a page. A message is either put up
 * at once or queued behind the one showing; when the timer ends, the next in the queue takes its
 * place, or the bar hides. Each showing measures the text and places the bar again, and a resize
 * of the page does so too while the bar shows.
 */
#include "widgets/message_bar.h"

#include "theme/tavo_theme.h"
#include "theme/theme_manager.h"
#include "widgets/ui_clock.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace velyn {

namespace {

constexpr QRgb kBarColour = 0xFF322F35;
constexpr QRgb kTextColour = 0xFFF5EFF7;
constexpr int kMargin = 12;
constexpr int kMaxWidth = 560;
constexpr int kPaddingX = 16;
constexpr int kPaddingY = 14;

} // namespace

MessageBar::MessageBar(QWidget* page)
    : QWidget(page)
    , m_text(new QLabel(this))
    , m_timer(new UiTimer(this)) {
    setObjectName(QStringLiteral("messageBar"));
    m_text->setObjectName(QStringLiteral("messageText"));
    // Outside texts among them: never rich text.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    // Mouse events over the text go to the bar itself.
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    TextStyle style;
    style.size = 14;
    m_text->setFont(style.font(ThemeManager::instance().textScale()));
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(kTextColour));
    m_text->setPalette(palette);
    m_timer->setSingleShot(true);
    connect(m_timer, &UiTimer::timeout, this, &MessageBar::next);
    // The page's resizes reach eventFilter this way, so the page must not be null.
    page->installEventFilter(this);
    hide();
}

QString MessageBar::shownText() const {
    // Asks about visibility relative to the page, so a message counts as shown even while the page
    // itself is hidden, as on a tab in the background.
    return isVisibleTo(parentWidget()) ? m_text->text() : QString();
}

QStringList MessageBar::waiting() const {
    QStringList texts;
    for (const Waiting& message : m_waiting)
        texts << message.text;
    return texts;
}

void MessageBar::showMessage(const QString& text, Mode mode, std::chrono::milliseconds duration) {
    // With no bar showing, a following message has nothing to wait for and is shown at once.
    if (mode == Mode::follow && isVisibleTo(parentWidget())) {
        m_waiting.append({text, duration});
        return;
    }
    // Queued messages are dropped along with the one on show, so none of them appears after the
    // replacement.
    if (mode == Mode::replace)
        m_waiting.clear();
    showNow({text, duration});
}

void MessageBar::showNow(const Waiting& message) {
    // The text has to be set before place(), which derives the height from it.
    m_text->setText(message.text);
    show();
    raise();
    place();
    m_timer->start(message.duration);
}

void MessageBar::next() {
    // The bar stays up between queued messages and hides once the queue is empty. The signal is
    // sent here because place(), which sends it otherwise, does not run on hiding.
    if (m_waiting.isEmpty()) {
        hide();
        emit areaChanged();
        return;
    }
    showNow(m_waiting.takeFirst());
}

void MessageBar::place() {
    QWidget* page = parentWidget();
    // A page 800 wide gives min(776, 560) = 560, placed at x = 120 with 528 for the text; a page
    // 400 wide gives 376 at x = 12.
    const int width = std::min(page->width() - 2 * kMargin, kMaxWidth);
    const int textWidth = width - 2 * kPaddingX;
    // Falls back to the size hint when the label reports no height for this width.
    const int textHeight = m_text->heightForWidth(textWidth) > 0 ? m_text->heightForWidth(textWidth)
                                                                 : m_text->sizeHint().height();
    const int height = textHeight + 2 * kPaddingY;
    setGeometry((page->width() - width) / 2, page->height() - height - kMargin, width, height);
    m_text->setGeometry(kPaddingX, kPaddingY, textWidth, textHeight);
    emit areaChanged();
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event) {
    // A hidden bar needs no placing, since showNow does it. The event is passed on so the page
    // still handles its own resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisibleTo(parentWidget()))
        place();
    return QWidget::eventFilter(watched, event);
}

void MessageBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kBarColour));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

} // namespace velyn

#include "moc_message_bar.cpp"
