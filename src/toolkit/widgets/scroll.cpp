#include "widgets/scroll.h"

#include "theme/theme_manager.h"
#include "widgets/drag_scroll.h"
#include "widgets/motion/curves.h"
#include "widgets/ui_clock.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTextEdit>
#include <QTimer>

#include <cmath>

namespace velyn {

namespace {

struct ScrollBarStyle {
    static constexpr qreal radius = 6;
    static constexpr int minThumb = 18;
    static constexpr std::chrono::milliseconds showFor{600}; // after the last movement
    static constexpr int thumbAlpha = 0x66;
};

// The bar's own style: its scroll area lays it over the content instead of beside it, so a page keeps its
// width (and its margins) whether or not it scrolls. The rest is Fusion's; the bar paints itself.
class OverlayBarStyle final : public QProxyStyle {
public:
    OverlayBarStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_ScrollView_ScrollBarOverlap)
            return CommonScrollBar::kThickness;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

QStyle& overlayBarStyle() {
    // One for the process, made on first use (after the application exists) and owned by it.
    static QPointer<OverlayBarStyle> style;
    if (!style) {
        style = new OverlayBarStyle;
        style->setParent(qApp);
    }
    return *style;
}

} // namespace

// ---- CommonScrollBar --------------------------------------------------------------------------------------

CommonScrollBar::CommonScrollBar(QWidget* parent)
    : QScrollBar(Qt::Vertical, parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setStyle(&overlayBarStyle());
    m_hideTimer = new UiTimer(this);
    m_hideTimer->setSingleShot(true);
    connect(m_hideTimer, &UiTimer::timeout, this, [this] {
        if (m_dragOffset)
            return;
        m_shown = false;
        update();
    });
}

CommonScrollBar* CommonScrollBar::install(QAbstractScrollArea& area) {
    auto* bar = new CommonScrollBar;
    area.setVerticalScrollBar(bar);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lists and pages scroll by a mouse drag too; in a text box a drag selects.
    if (!qobject_cast<QTextEdit*>(&area) && !qobject_cast<QPlainTextEdit*>(&area))
        MouseDragScroll::install(area);
    return bar;
}

QRect CommonScrollBar::thumbRect() const {
    const int range = maximum() - minimum();
    if (range <= 0)
        return {};
    const int track = height();
    const int length = std::clamp(int(std::lround(qreal(track) * pageStep() / (range + pageStep()))),
                                  ScrollBarStyle::minThumb, track);
    const int top = int(std::lround(qreal(track - length) * (sliderPosition() - minimum()) / range));
    return {0, top, width(), length};
}

void CommonScrollBar::reveal() {
    m_shown = true;
    update();
    m_hideTimer->start(ScrollBarStyle::showFor);
}

void CommonScrollBar::sliderChange(SliderChange change) {
    QScrollBar::sliderChange(change);
    if (change == SliderValueChange)
        reveal();
}

void CommonScrollBar::paintEvent(QPaintEvent*) {
    const QRect thumb = thumbRect();
    if (!m_shown || thumb.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour = currentTheme().scheme.onSurfaceVariant;
    colour.setAlpha(ScrollBarStyle::thumbAlpha);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const qreal radius = std::min<qreal>(ScrollBarStyle::radius, thumb.width() / 2.0);
    painter.drawRoundedRect(QRectF(thumb), radius, radius);
}

void CommonScrollBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QRect thumb = thumbRect();
    const int y = int(event->position().y());
    if (thumb.contains(event->position().toPoint())) {
        m_dragOffset = y - thumb.top();
        setSliderDown(true);
        reveal();
    } else if (!thumb.isEmpty()) {
        triggerAction(y < thumb.top() ? SliderPageStepSub : SliderPageStepAdd);
    }
    event->accept();
}

void CommonScrollBar::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragOffset)
        return;
    const QRect thumb = thumbRect();
    const int free = height() - thumb.height();
    if (free <= 0)
        return;
    const qreal top = event->position().y() - *m_dragOffset;
    const int range = maximum() - minimum();
    setSliderPosition(minimum() + int(std::lround(std::clamp(top / free, 0.0, 1.0) * range)));
    triggerAction(SliderMove);
}

void CommonScrollBar::mouseReleaseEvent(QMouseEvent* event) {
    if (m_dragOffset) {
        m_dragOffset.reset();
        setSliderDown(false);
        reveal();
    }
    event->accept();
}

// ---- ScrollToEndBox ---------------------------------------------------------------------------------------

ScrollToEndBox::ScrollToEndBox(QAbstractScrollArea& area, std::function<void()> onCancelToEnd)
    : QObject(&area)
    , m_area(&area)
    , m_onCancelToEnd(std::move(onCancelToEnd)) {
    m_animation.setDuration(int(kDuration.count()));
    m_animation.setEasingCurve(motion::curves::easeOut.easing());
    QScrollBar* bar = area.verticalScrollBar();
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (m_area)
            m_area->verticalScrollBar()->setValue(value.toInt());
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] { m_isFastToEnd = false; });
    // A scroll that the user makes (wheel, drag, keys on the bar) is an action; ours are plain value changes.
    connect(bar, &QScrollBar::actionTriggered, this, [this](int) {
        if (m_isFastToEnd)
            return;
        m_animation.stop();
        if (m_onCancelToEnd)
            m_onCancelToEnd();
    });
    // The list's layout can grow the range after the job ran: follow it while heading for the end.
    connect(bar, &QScrollBar::rangeChanged, this, [this](int, int max) {
        if (isAnimating())
            m_animation.setEndValue(max);
    });
}

void ScrollToEndBox::update(bool enable, bool sameData) {
    const bool wasEnabled = m_enable;
    m_enable = enable;
    if (!enable)
        return;
    if (!wasEnabled)
        fastToEnd();
    else if (!sameData)
        tryToEnd();
}

void ScrollToEndBox::fastToEnd() {
    m_isFastToEnd = true;
    tryToEnd();
}

void ScrollToEndBox::tryToEnd() {
    if (m_pending)
        return;
    m_pending = true;
    // After the list has laid the new items out, so that the end includes them.
    QTimer::singleShot(0, this, [this] {
        m_pending = false;
        animateToEnd();
    });
}

void ScrollToEndBox::animateToEnd() {
    if (!m_area || !m_area->isVisible()) {
        m_isFastToEnd = false;
        return;
    }
    QScrollBar* bar = m_area->verticalScrollBar();
    if (bar->value() == bar->maximum()) {
        m_isFastToEnd = false;
        return;
    }
    if (!motion::enabled()) {
        bar->setValue(bar->maximum());
        m_isFastToEnd = false;
        return;
    }
    m_animation.stop();
    m_animation.setStartValue(bar->value());
    m_animation.setEndValue(bar->maximum());
    m_animation.start();
}

} // namespace velyn

#include "moc_scroll.cpp"
