#include "widgets/cards/tooltip_text.h"

#include "theme/theme_manager.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace velyn {
namespace {

// The tooltip stands this far above the text.
constexpr int kTooltipGap = 4;
// Qt places a tooltip this far below the point it is given; it is taken back to show the tip above.
constexpr int kTooltipDrop = 16;

} // namespace

TooltipText::TooltipText(QString text, TextStyle style, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_style(std::move(style)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        updateGeometry();
        update();
    });
}

void TooltipText::setText(QString text) {
    if (text == m_text)
        return;
    m_text = std::move(text);
    updateGeometry();
    update();
}

void TooltipText::setStyle(TextStyle style) {
    if (style == m_style)
        return;
    m_style = std::move(style);
    updateGeometry();
    update();
}

QFont TooltipText::font() const {
    return m_style.font(ThemeManager::instance().textScale());
}

// A line break would start a second line; on one line it reads as a space.
QString TooltipText::shownLine() const {
    QString line = m_text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

qreal TooltipText::naturalWidth() const {
    return QFontMetricsF(font()).horizontalAdvance(shownLine());
}

bool TooltipText::isCut() const {
    return width() < std::ceil(naturalWidth());
}

QSize TooltipText::sizeHint() const {
    return {int(std::ceil(naturalWidth())),
            int(std::ceil(m_style.lineHeight(ThemeManager::instance().textScale())))};
}

QSize TooltipText::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

bool TooltipText::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        if (isCut())
            showTooltip();
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void TooltipText::showTooltip() {
    // The tooltip renders markup when a text looks like it; escaped, an outside text always shows as
    // written.
    const QString escaped =
        QStringLiteral("<p style='white-space:pre'>") + m_text.toHtmlEscaped() + QStringLiteral("</p>");
    const int tipHeight = QFontMetrics(QToolTip::font()).height() + 2 * kTooltipGap;
    const QPoint above = mapToGlobal(QPoint(0, -(tipHeight + kTooltipGap + kTooltipDrop)));
    QToolTip::showText(above, escaped, this, rect());
}

void TooltipText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(m_style.color.value_or(palette().color(QPalette::WindowText)));
    const QFontMetricsF metrics(font());
    const QString shown = isCut() ? metrics.elidedText(shownLine(), Qt::ElideRight, width()) : shownLine();
    painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

} // namespace velyn

#include "moc_tooltip_text.cpp"
