#pragma once

#include <QWidget>

class QVariantAnimation;

namespace velyn {

// A loading indicator: a rounded star in the primary colour that turns once every 3 s while its number of
// points swells from 3 to 9 and back, 1 s each way. It animates only while shown; hidden, nothing ticks.
class CommonCircleLoading final : public QWidget {
    Q_OBJECT
public:
    explicit CommonCircleLoading(QWidget* parent = nullptr);

    // The star's current point count, 3 to 9.
    qreal pointCount() const { return m_pointCount; }
    // The star's turn, 0 to 1 of a full turn.
    qreal turn() const { return m_turn; }
    bool isAnimating() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setPointCount(qreal count);
    void setTurn(qreal turn);

    QVariantAnimation* m_turnAnimation;
    QVariantAnimation* m_pointsAnimation;
    qreal m_pointCount;
    qreal m_turn = 0;
};

} // namespace velyn
