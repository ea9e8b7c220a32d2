#pragma once

#include "common/notifier.h"
#include "models/traffic.h"
#include "widgets/charts/chart_math.h"

#include <QColor>
#include <QWidget>

class QLabel;

namespace velyn {

class CommonCard;
class DonutChart;
class FigureCardServices;
class FigureLine;
class InfoHeader;
class LineChart;

// The legend beside the traffic donut: a swatch and a label per slice, left out whole when the wider label
// and its swatch do not fit.
class TrafficLegend final : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QString label;
        QColor color;
    };

    explicit TrafficLegend(QWidget* parent = nullptr);

    void setEntries(QList<Entry> entries);
    const QList<Entry>& entries() const { return m_entries; }
    // Whether the legend is drawn at its present width.
    bool fits() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Entry> m_entries;
};

// The core's upload and download totals of the current run: a donut of the two (each slice one more than
// its figure, so a run without traffic shows two equal halves) with its legend, and a line per figure.
// Two grid rows high; a press does nothing.
class TrafficUsage final : public QWidget {
    Q_OBJECT
public:
    explicit TrafficUsage(FigureCardServices& services, QWidget* parent = nullptr);
    ~TrafficUsage() override;

    static QColor uploadColor();
    static QColor downloadColor();

    CommonCard* card() const { return m_card; }
    DonutChart* chart() const { return m_chart; }
    TrafficLegend* legend() const { return m_legend; }
    FigureLine* uploadLine() const { return m_upload; }
    FigureLine* downloadLine() const { return m_download; }

protected:
    void changeEvent(QEvent* event) override;

private:
    class DonutRow;

    void showTraffic(const Traffic& traffic);
    void applyTheme();

    FigureCardServices& m_services;
    Traffic m_traffic;
    CommonCard* m_card;
    DonutChart* m_chart;
    TrafficLegend* m_legend;
    FigureLine* m_upload;
    FigureLine* m_download;
    Subscription m_watch;
};

// The current speed (the newest sample, both ways) and a line chart of the recent samples, redrawn once
// per sample without animation. Two grid rows high, without a press action.
class NetworkSpeed final : public QWidget {
    Q_OBJECT
public:
    explicit NetworkSpeed(FigureCardServices& services, QWidget* parent = nullptr);
    ~NetworkSpeed() override;

    CommonCard* card() const { return m_card; }
    LineChart* chart() const { return m_chart; }
    QLabel* speedLabel() const { return m_speed; }
    // The points last handed to the chart.
    const QList<chart::Point>& points() const { return m_points; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void showSamples(const QList<Traffic>& samples);
    void applyTheme();

    FigureCardServices& m_services;
    CommonCard* m_card;
    InfoHeader* m_header;
    QLabel* m_speed;
    LineChart* m_chart;
    QList<chart::Point> m_points;
    Subscription m_watch;
};

} // namespace velyn
