#pragma once

#include <QColor>
#include <QObject>
#include <QWidget>

#include <chrono>

class QPainter;

// The turning arc the program shows for work under way, and the turn that drives it.

namespace velyn {

namespace motion {
class AnimationController;
}

// `open`: a three-quarter arc on its own. `tracked`: a short arc running over a faint full ring.
enum class SpinnerLook { open, tracked };

// Paints the arc of `turn` (0..1) inside `box`, the stroke kept within the box.
void paintSpinnerArc(QPainter& painter, const QRectF& box, const QColor& color, qreal stroke, qreal turn,
                     SpinnerLook look);

// The turn of an arc drawn by `owner`: one turn a `period` while active and while the owner shows, so a
// hidden spinner costs no frames; back at the start whenever the owner hides. It repaints the owner as it
// goes; with motion off it rests. Owned by `owner`.
class SpinnerTurn final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPeriod{900};

    explicit SpinnerTurn(QWidget* owner, std::chrono::milliseconds period = kPeriod);

    void setActive(bool active);
    bool isActive() const { return m_active; }
    bool isTurning() const;
    // The turn now, 0..1; tests and screenshots freeze it.
    qreal value() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void spin();

    QWidget* m_owner;
    bool m_active = false;
    motion::AnimationController* m_turn;
};

// A spinning arc of its own, for progress on a page or in a card.
class Spinner final : public QWidget {
    Q_OBJECT
public:
    Spinner(int size, QColor color, qreal stroke, SpinnerLook look, QWidget* parent = nullptr);

    void setColor(QColor color);
    qreal turn() const { return m_turn->value(); }
    bool isTurning() const { return m_turn->isTurning(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    qreal m_stroke;
    SpinnerLook m_look;
    SpinnerTurn* m_turn;
};

} // namespace velyn
