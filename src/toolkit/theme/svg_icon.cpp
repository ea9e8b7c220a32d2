#include "theme/svg_icon.h"

#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace velyn {

namespace {

void paintIcon(QPainter& painter, const IconSvg& icon, const QRectF& target) {
    QSvgRenderer renderer(icon.text.toUtf8());
    if (renderer.isValid())
        renderer.render(&painter, target);
}

int pixels(qreal size) {
    return std::max(1, int(std::ceil(size)));
}

} // namespace

QPixmap renderIcon(const IconSvg& icon, qreal devicePixelRatio) {
    const int side = pixels(icon.size * devicePixelRatio);
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paintIcon(painter, icon, QRectF(0, 0, icon.size, icon.size));
    return pixmap;
}

QIcon toIcon(const IconSvg& icon) {
    QIcon result;
    for (const qreal ratio : {1.0, 2.0})
        result.addPixmap(renderIcon(icon, ratio));
    return result;
}

SvgIcon::SvgIcon(IconSvg icon, QWidget* parent)
    : QWidget(parent)
    , m_icon(std::move(icon)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SvgIcon::setIcon(IconSvg icon) {
    if (icon == m_icon)
        return;
    const bool resized = icon.size != m_icon.size;
    m_icon = std::move(icon);
    if (resized)
        updateGeometry();
    update();
}

QSize SvgIcon::sizeHint() const {
    return {pixels(m_icon.size), pixels(m_icon.size)};
}

void SvgIcon::paintEvent(QPaintEvent*) {
    if (m_icon.text.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square((width() - m_icon.size) / 2, (height() - m_icon.size) / 2, m_icon.size, m_icon.size);
    paintIcon(painter, m_icon, square);
}

} // namespace velyn

#include "moc_svg_icon.cpp"
