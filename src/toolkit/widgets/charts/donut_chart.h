#pragma once

#include "widgets/charts/donut_chart_data.h"
#include "widgets/tab_bar/frame_animation.h"

#include <QList>
#include <QWidget>

#include <chrono>
#include <optional>

namespace velyn {

// A ring split into coloured arcs in proportion to its slices, in the size it is given. A new list of
// slices moves from the list shown before on a logarithmic scale over `duration`; handing over the very list
// shown (a copy that shares its data) changes nothing.
class DonutChart final : public QWidget {
public:
    explicit DonutChart(QWidget* parent = nullptr);

    void setData(const QList<DonutChartData>& data);
    void setDuration(std::chrono::milliseconds duration) { m_duration = duration; }

    const QList<DonutChartData>& data() const { return m_data; }
    // The slices as drawn now.
    QList<DonutChartData> shownData() const;
    bool isAnimating() const;

    QSize sizeHint() const override { return QSize(100, 100); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QList<DonutChartData>& interpolatedAt(double progress) const;

    QList<DonutChartData> m_data;
    QList<DonutChartData> m_oldData;
    std::chrono::milliseconds m_duration;
    Tween m_progress{1};

    // One frame may be painted more than once; its slices are worked out once.
    struct Frame {
        double progress = -1;
        QList<DonutChartData> slices;
    };
    mutable std::optional<Frame> m_frame;
    FrameTicker m_ticker;
};

} // namespace velyn
