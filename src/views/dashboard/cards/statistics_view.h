#pragma once

#include "common/notifier.h"
#include "theme/tavo_icons.h"

#include <QWidget>

#include <array>
#include <vector>

namespace velyn {

class DashboardCardServices;
class TavoCard;

// One figure of the statistics: an icon and an upper-cased label in the card's colour and grey, and under
// them the value in a monospaced face.
class StatCard final : public QWidget {
    Q_OBJECT
public:
    StatCard(IconBuilder icon, QString label, QColor color, QWidget* parent = nullptr);

    void setLabel(QString label);
    void setValue(QString value);
    const QString& label() const { return m_label; }
    const QString& value() const { return m_value; }
    QColor color() const { return m_color; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconBuilder m_icon;
    QString m_label;
    QColor m_color;
    QString m_value;
};

// The statistics of the current run: a serif title, then duration and upload on the first row, download
// and total on the second, each a card of equal width, 12 px apart. The figures follow the run time and
// the traffic totals that the controller updates once a second.
class StatisticsView final : public QWidget {
    Q_OBJECT
public:
    enum Figure { duration, upload, download, total };
    static constexpr int kGap = 12;

    explicit StatisticsView(DashboardCardServices& services, QWidget* parent = nullptr);
    ~StatisticsView() override;

    StatCard* card(Figure figure) const { return m_figures[figure]; }
    QString title() const;
    // The panel around a figure.
    TavoCard* panel(Figure figure) const { return m_panels[figure]; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshLabels();
    void refreshFigures();
    void place();
    int titleHeight() const;
    int panelHeight() const;

    DashboardCardServices& m_services;
    std::array<StatCard*, 4> m_figures{};
    std::array<TavoCard*, 4> m_panels{};
    std::vector<Subscription> m_subscriptions;
};

} // namespace velyn
