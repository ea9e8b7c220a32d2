/*
 * Computes where the segments and the thumb of a segmented control lie, in plain numbers without
 * touching a widget. The functions work with display positions counted from the left, into which
 * displayIndex() turns an option's index. ThumbSlide alone keeps state: the last thumb rectangle
 * and the path of the running slide.
 */
#include "widgets/tab_bar/segment_geometry.h"

#include "widgets/tab_bar/tab_bar_style.h"

#include <algorithm>
#include <cmath>

namespace velyn::segmented {

namespace {
QRectF lerpSegment(const QRectF& a, const QRectF& b, double t) {
    const auto lerp = [t](double from, double to) { return from + (to - from) * t; };
    return QRectF(QPointF(lerp(a.left(), b.left()), lerp(a.top(), b.top())),
                  QPointF(lerp(a.right(), b.right()), lerp(a.bottom(), b.bottom())));
}
} // namespace

SegmentLocation segmentLocation(int displayIndex, int count) {
    // Tested first, so a single segment counts as leftmost although it is also the last.
    if (displayIndex == 0)
        return SegmentLocation::leftmost;
    if (displayIndex == count - 1)
        return SegmentLocation::rightmost;
    return SegmentLocation::inbetween;
}

int displayIndex(int index, int count, bool rightToLeft) {
    // With 4 segments read right to left, index 0 lands at position 3. The mapping is its own
    // inverse, so it also turns a position back into an index.
    return rightToLeft ? count - 1 - index : index;
}

double totalSeparatorWidth(int count) {
    return TabBarStyle::separatorWidth * std::max(0, count - 1);
}

double segmentWidth(double minWidth, double maxWidth, int count, double widestContent) {
    if (count <= 0)
        return 0;
    const double separators = totalSeparatorWidth(count);
    const double share = (minWidth - separators) / count;
    const double natural = std::max(share, widestContent + TabBarStyle::segmentPadding);
    // The maximum wins over the content. If the separators took 2 in all, 3 segments with a
    // minimum of 302 would have a share of 100; content and padding of 130 raise that to 130, and
    // a maximum of 332 cuts it to 110.
    return std::max(0.0, std::min(natural, (maxWidth - separators) / count));
}

double naturalStripWidth(int count, double widestContent) {
    return count * (widestContent + TabBarStyle::segmentPadding) + totalSeparatorWidth(count);
}

QRectF segmentRect(int displayIndex, double segmentWidth, double height) {
    return QRectF(displayIndex * (segmentWidth + TabBarStyle::separatorWidth), 0, segmentWidth, height);
}

int closestSegmentIndex(double x, int count, double segmentWidth) {
    for (int index = 0; index < count; ++index) {
        // Only right edges are compared, so a separator belongs to the segment after it, and an x
        // left of the strip gives 0. Past the last edge the last index is returned, or 0 when
        // there are no segments.
        if (x <= segmentRect(index, segmentWidth, 0).right())
            return index;
    }
    return std::max(0, count - 1);
}

bool hasDraggedTooFar(QSizeF size, QPointF position) {
    const double dx = position.x() - size.width() / 2;
    const double dy = position.y() - size.height() / 2;
    // Zero while the pointer is within the width. For a size of 100 by 40 and the position (130,
    // 60), the overshoots are 30 and 20, so 1300 is compared with the squared limit.
    const double outsideX = std::max(0.0, std::abs(dx) - size.width() / 2);
    const double outsideY = std::max(0.0, std::abs(dy) - size.height() / 2);
    const double limit = TabBarStyle::dragOutsideLimit;
    return outsideX * outsideX + outsideY * outsideY > limit * limit;
}

QRectF scaleThumbRect(const QRectF& rect, double scale, SegmentLocation location) {
    // Shifting the centre by half the lost width keeps an end segment's outer edge in place. A
    // leftmost rect from 0 to 100 at scale 0.9 loses 10, its centre moves from 50 to 45, and it
    // spans 0 to 90.
    const double lost = rect.width() - scale * rect.width();
    double centreX = rect.center().x();
    if (location == SegmentLocation::leftmost)
        centreX -= lost / 2;
    else if (location == SegmentLocation::rightmost)
        centreX += lost / 2;
    const QSizeF size(scale * rect.width(), scale * rect.height());
    return QRectF(QPointF(centreX - size.width() / 2, rect.center().y() - size.height() / 2), size);
}

std::optional<QRectF> moveThumbRectInBound(const std::optional<QRectF>& rect, const QRectF& strip) {
    if (!rect)
        return std::nullopt;
    // Each side may pass the strip by the thumb's inflation and no more; top and bottom are taken
    // from the strip.
    const double left = std::max(rect->left(), strip.left() - TabBarStyle::thumbInflation);
    const double right = std::min(rect->right(), strip.right() + TabBarStyle::thumbInflation);
    return QRectF(QPointF(left, strip.top()), QPointF(right, strip.bottom()));
}

QRectF ThumbSlide::frame(const QRectF& target, bool sliding, double progress, const QRectF& strip) {
    if (!sliding) {
        m_path.reset();
    } else if (!m_path) {
        // Starts from the last rectangle returned. Before any frame there is none, so the slide
        // starts at its target and stands still.
        m_path = Path{moveThumbRectInBound(m_last, strip).value_or(target), target, 0};
    } else if (m_path->to != target) {
        // The target moved under a running slide: go on from where the thumb is, over what is left of it.
        m_path = Path{moveThumbRectInBound(m_last, strip).value_or(target), target, progress};
    }
    QRectF rect = target;
    if (m_path) {
        const double remaining = 1 - m_path->beginsAt;
        // Rescales the progress left after a change of target: with a path begun at 0.4, a
        // progress of 0.7 gives 0.3 / 0.6 = 0.5. A path begun at 1 has nothing left and goes
        // straight to the target, which also avoids dividing by zero.
        const double t = remaining <= 0 ? 1 : std::clamp((progress - m_path->beginsAt) / remaining, 0.0, 1.0);
        rect = lerpSegment(m_path->from, m_path->to, t);
    }
    // Recorded at rest too, so the next slide starts where the thumb stands.
    m_last = rect;
    return rect;
}

} // namespace velyn::segmented
