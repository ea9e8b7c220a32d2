#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace velyn::segmented {

// Where a segment sits in the strip, by display position (after any right-to-left mirroring). The held
// thumb and the content of an end segment shrink towards the strip's outer edge.
enum class SegmentLocation { leftmost, rightmost, inbetween };

SegmentLocation segmentLocation(int displayIndex, int count);

// Display position of the option at `index` in the owner's order.
int displayIndex(int index, int count, bool rightToLeft);

double totalSeparatorWidth(int count);

// The one width all segments share, for a horizontal range of [minWidth, maxWidth] (maxWidth may be
// infinite) and the widest segment content: at least its share of minWidth and the widest content plus
// padding, but never more than its share of maxWidth.
double segmentWidth(double minWidth, double maxWidth, int count, double widestContent);

// The strip's natural width: every segment as wide as the widest content plus padding.
double naturalStripWidth(int count, double widestContent);

// A segment's rectangle in strip coordinates, by display position: segments and separators are laid out
// left to right from 0.
QRectF segmentRect(int displayIndex, double segmentWidth, double height);

// Display position for a horizontal position in strip coordinates: the first segment whose right edge is
// at or past `x`. A position over a separator belongs to the segment on its right; one past the end to the
// last segment.
int closestSegmentIndex(double x, int count, double segmentWidth);

// Whether a pointer at `position` is more than the drag limit outside a box of `size` at the origin.
bool hasDraggedTooFar(QSizeF size, QPointF position);

// The thumb's rectangle shrunk by `scale` about its vertical centre; end segments keep their outer edge.
QRectF scaleThumbRect(const QRectF& rect, double scale, SegmentLocation location);

// Brings a remembered thumb rectangle back within the strip (used when a slide starts from it): its left and
// right clamped to the strip's span plus the thumb's inflation, its top and bottom those of the strip.
std::optional<QRectF> moveThumbRectInBound(const std::optional<QRectF>& rect, const QRectF& strip);

// The thumb's slide between segments. The slide's own clock runs 0 to 1; the rectangle it moves between is
// decided when a frame is drawn, so a resize or a new target during a slide redirects it smoothly.
class ThumbSlide {
public:
    // The unscaled thumb rectangle for one frame: `target` is the highlighted segment's thumb rectangle,
    // `sliding` whether the slide's clock runs and `progress` its value; `strip` bounds the start of a slide.
    QRectF frame(const QRectF& target, bool sliding, double progress, const QRectF& strip);
    // A new slide starts from wherever the thumb was last drawn.
    void restart() { m_path.reset(); }
    // Nothing highlighted: the next thumb appears directly under its segment.
    void forget() {
        m_path.reset();
        m_last.reset();
    }
    std::optional<QRectF> lastRect() const { return m_last; }

private:
    struct Path {
        QRectF from;
        QRectF to;
        double beginsAt = 0; // the share of the slide's clock at which this path started
    };
    std::optional<Path> m_path;
    std::optional<QRectF> m_last;
};

} // namespace velyn::segmented
