#pragma once

#include <QPixmap>
#include <QtGlobal>

namespace velyn::motion {

// The look of an item being dragged in a reorderable list: it grows by up to 2 % as it lifts. `lift` is
// the drag's lift animation, 0 at rest and 1 fully lifted.
qreal proxyDecoratorScale(qreal lift);

// The dragged item's picture scaled about its centre for `lift`; the list draws it under the pointer.
QPixmap commonProxyDecorator(const QPixmap& item, qreal lift);

} // namespace velyn::motion
