#include "gallery/charts_demo.h"

#include "theme/theme_manager.h"
#include "widgets/charts/donut_chart.h"
#include "widgets/charts/line_chart.h"

#include <QHBoxLayout>
#include <QWidget>

#include <cmath>

namespace velyn {

QWidget* makeChartsDemo(QWidget* parent) {
    auto* demo = new QWidget(parent);
    auto* row = new QHBoxLayout(demo);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);

    const ColorScheme& scheme = currentTheme().scheme;
    auto* line = new LineChart(demo);
    line->setColor(scheme.primary);
    QList<chart::Point> points{{0, 0}, {1, 0}};
    for (int i = 0; i < 30; ++i) {
        // A made-up but fixed burst pattern, so the picture is the same on every run.
        const double bytes = 40'000 + 30'000 * std::sin(i * 0.45) + 20'000 * std::sin(i * 1.3 + 1);
        points.append(chart::Point{static_cast<double>(i + 2), std::max(0.0, bytes)});
    }
    line->setPoints(points);
    row->addWidget(line, 1);

    auto* donut = new DonutChart(demo);
    donut->setFixedSize(100, 100);
    // Upload against download, in the containers' colours or, where the scheme has none, the plain ones.
    const QColor upload = scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary;
    const QColor download =
        scheme.secondaryContainer.isValid() ? scheme.secondaryContainer : scheme.secondary;
    donut->setData({DonutChartData(3.2e8, upload), DonutChartData(1.1e9, download)});
    row->addWidget(donut, 0, Qt::AlignVCenter);

    demo->resize(420, 160);
    return demo;
}

} // namespace velyn
