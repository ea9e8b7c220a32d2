#pragma once

#include <QPainterPath>
#include <QRectF>

namespace velyn {

// A rounded star outline: the empty states' backgrounds and the loading indicator share it.
struct StarShape {
    // Number of points, at least 2. A fractional count adds one shorter point: the star of the whole count
    // grows it out of its last edge while turning into the star of the next count, so a count that changes
    // smoothly changes the shape smoothly.
    qreal points = 5;
    // Radius of the valleys as a share of the points' radius: 1 gives a polygon of twice the points.
    qreal innerRadiusRatio = 0.4;
    // How much of each corner is rounded off, 0 (sharp) to 1 (the whole half-edge on either side).
    qreal pointRounding = 0;
    qreal valleyRounding = 0;
    // Clockwise, in degrees; 0 puts the first point straight up.
    qreal rotation = 0;
    // How far the star takes on the box's aspect ratio, 0 (kept in proportion and centred) to 1
    // (stretched to fill the box).
    qreal squash = 0;
};

// The outline of `shape` fitted into `rect`: the star's own bounding box, scaled and centred, fills the
// rect as far as `squash` lets it. Empty for an empty rect.
QPainterPath starBorderPath(const StarShape& shape, const QRectF& rect);

} // namespace velyn
