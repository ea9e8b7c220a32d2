#pragma once

#include <QColor>
#include <QString>

#include <cstddef>

namespace velyn {

// One slice of a donut chart. Its weight is the given value plus one, so a slice of nothing still shows.
class DonutChartData {
public:
    DonutChartData(double value, const QColor& color)
        : m_value(value + 1)
        , m_color(color) {}

    // The slice's weight: the value it was built from, plus one.
    double value() const { return m_value; }
    const QColor& color() const { return m_color; }

    QString toString() const;

    bool operator==(const DonutChartData& other) const {
        return m_value == other.m_value && m_color == other.m_color;
    }

private:
    double m_value;
    QColor m_color;
};

size_t qHash(const DonutChartData& data, size_t seed = 0);

} // namespace velyn
