/*
 * Centres a picture with a wrapped label below it and places the two as one block above the
 * middle. Layout and painting both start from blockRect(), which measures the label at the current
 * width, so picture and text stay aligned.
 */
#include "widgets/empty/null_status.h"

#include "theme/theme_manager.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace velyn {
namespace {

// Where the block sits between the top (-1) and the bottom (1) of the free area.
constexpr qreal kVerticalAlignment = -0.25;
constexpr int kStatusGap = 16;
constexpr int kBoldWeight = 700;
constexpr int kLightAlpha = 204;
constexpr int kLabelFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;

} // namespace

NullStatus::NullStatus(QString label, QWidget* illustration, QWidget* parent)
    : QWidget(parent)
    , m_label(std::move(label))
    , m_illustration(illustration) {
    // Reparenting makes this widget the owner, and the picture's geometry is then relative to it.
    m_illustration->setParent(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        updateGeometry();
        // A theme change can alter the label's height without resizing the widget, so the picture
        // is placed again by hand. The handler ignores its event, which makes null fine here.
        resizeEvent(nullptr);
        update();
    });
}

QFont NullStatus::labelFont() const {
    TextStyle style = currentTheme().textTheme.titleMedium;
    style.weight = kBoldWeight;
    return style.font(ThemeManager::instance().textScale());
}

QColor NullStatus::labelColor() const {
    QColor color = currentTheme().textTheme.titleMedium.color.value_or(currentTheme().text);
    color.setAlpha(kLightAlpha);
    return color;
}

QSize NullStatus::blockSize(int availableWidth) const {
    const QSize picture = m_illustration->sizeHint();
    // The height of 0 doesn't limit the result: the text wraps at the given width and the returned
    // rectangle grows as tall as it needs.
    const QRect text = QFontMetrics(labelFont())
                           .boundingRect(QRect(0, 0, std::max(1, availableWidth), 0), kLabelFlags, m_label);
    return {std::max(picture.width(), text.width()), picture.height() + kStatusGap + text.height()};
}

QSize NullStatus::sizeHint() const {
    // At so large a width the label breaks only at its own line breaks.
    return blockSize(QWIDGETSIZE_MAX / 2);
}

QRect NullStatus::blockRect() const {
    // Bounding by the widget's size keeps the free space below from going negative.
    const QSize block = blockSize(width()).boundedTo(size());
    // Maps -1..1 to 0..1, here 0.375: a block of 200 in a height of 600 starts at 150.
    const qreal share = (1 + kVerticalAlignment) / 2;
    return {(width() - block.width()) / 2, qRound((height() - block.height()) * share), block.width(),
            block.height()};
}

QRect NullStatus::labelRect(const QRect& block) const {
    const int top = block.top() + m_illustration->sizeHint().height() + kStatusGap;
    // Spans the full width, so centring the text lines it up with the picture. QRect's bottom() is
    // the last row inside, hence the + 1.
    return {0, top, width(), std::max(0, block.bottom() + 1 - top)};
}

void NullStatus::resizeEvent(QResizeEvent*) {
    const QRect block = blockRect();
    const QSize picture = m_illustration->sizeHint();
    m_illustration->setGeometry((width() - picture.width()) / 2, block.top(), picture.width(),
                                picture.height());
}

void NullStatus::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(labelFont());
    painter.setPen(labelColor());
    painter.drawText(labelRect(blockRect()), kLabelFlags, m_label);
}

} // namespace velyn

#include "moc_null_status.cpp"
