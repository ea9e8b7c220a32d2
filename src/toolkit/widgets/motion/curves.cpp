#include "widgets/motion/curves.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace velyn::motion {

QEasingCurve CubicCurve::easing() const {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(first, second, QPointF(1.0, 1.0));
    return curve;
}

qreal CubicCurve::at(qreal progress) const {
    // Animations ask for values every frame; building a spline each time would allocate per frame.
    static const auto built = [] {
        std::array<QEasingCurve, curves::all.size()> easings;
        for (std::size_t i = 0; i < curves::all.size(); ++i)
            easings[i] = curves::all[i].easing();
        return easings;
    }();
    for (std::size_t i = 0; i < curves::all.size(); ++i) {
        const CubicCurve& known = curves::all[i];
        if (known.first == first && known.second == second)
            return built[i].valueForProgress(progress);
    }
    // A curve of a single widget (the connect button's ring) is built on its first use too, and kept: a
    // value is asked for at every paint, even of a face at rest. Painting happens on the UI thread; each
    // thread keeps its own.
    thread_local std::vector<std::pair<CubicCurve, QEasingCurve>> others;
    for (const auto& [known, easing] : others)
        if (known.first == first && known.second == second)
            return easing.valueForProgress(progress);
    others.emplace_back(*this, easing());
    return others.back().second.valueForProgress(progress);
}

qreal interval(qreal begin, qreal end, qreal progress) {
    if (end <= begin)
        return progress < begin ? 0.0 : 1.0;
    return std::clamp((progress - begin) / (end - begin), 0.0, 1.0);
}

} // namespace velyn::motion
