#pragma once

#include "widgets/charts/chart_math.h"
#include "widgets/tab_bar/frame_animation.h"

#include <QBrush>
#include <QWidget>

#include <chrono>
#include <optional>

namespace velyn {

// A smoothed line over a series with a fading fill beneath it, filling the space it is given. A new series
// animates from the one shown before over `duration` (zero shows it at once); handing over the very list
// shown (a copy that shares its data) changes nothing, while a new list counts as new even with equal
// contents.
class LineChart final : public QWidget {
public:
    explicit LineChart(QWidget* parent = nullptr);

    void setPoints(const QList<chart::Point>& points);
    void setColor(const QColor& color);
    void setDuration(std::chrono::milliseconds duration) { m_duration = duration; }
    // Draw the fill under the line (on unless turned off).
    void setGradient(bool gradient);

    const QColor& color() const { return m_color; }
    // The normalised series shown and the one it moves from.
    const QList<chart::Point>& renderPoints() const { return m_current; }
    const QList<chart::Point>& previousRenderPoints() const { return m_previous; }
    double progress() const;
    bool isAnimating() const;

    QSize sizeHint() const override { return QSize(240, 120); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QBrush& fillBrush();

    QList<chart::Point> m_source;
    bool m_hasSource = false;
    QList<chart::Point> m_previous;
    QList<chart::Point> m_current;
    QColor m_color;
    bool m_gradient = true;
    std::chrono::milliseconds m_duration{0};
    Tween m_progress{1};

    struct FillCache {
        QSize size;
        QColor color;
        QBrush brush;
    };
    std::optional<FillCache> m_fill;
    FrameTicker m_ticker;
};

} // namespace velyn
