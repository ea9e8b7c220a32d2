/*
 * Redraws an item's picture, enlarged according to its lift, into a new transparent pixmap that
 * keeps the device pixel ratio.
 */
#include "widgets/motion/proxy_decorator.h"

#include "widgets/motion/curves.h"

#include <QPainter>

namespace velyn::motion {

qreal proxyDecoratorScale(qreal lift) {
    constexpr qreal growth = 0.02;
    return 1.0 + growth * curves::easeInOut.at(lift);
}

QPixmap commonProxyDecorator(const QPixmap& item, qreal lift) {
    if (item.isNull())
        return item;
    const qreal scale = proxyDecoratorScale(lift);
    const QSizeF size = item.deviceIndependentSize() * scale;
    const qreal ratio = item.devicePixelRatio();
    // A 200 by 40 item at ratio 2, fully lifted, measures 204 by 40.8 and gets 408 by 82 device
    // pixels.
    QPixmap decorated((size * ratio).toSize());
    decorated.setDevicePixelRatio(ratio);
    decorated.fill(Qt::transparent);
    QPainter painter(&decorated);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRectF(QPointF(), size), item, QRectF(item.rect()));
    return decorated;
}

} // namespace velyn::motion
