#pragma once

#include "widgets/motion/animation_controller.h"
#include "widgets/overlay_host.h"

#include <QEasingCurve>
#include <QImage>

#include <chrono>

namespace velyn {

// What a modal layer puts between the content behind it and its own content.
struct BarrierStyle {
    QColor colour;           // at the end of the opening
    QEasingCurve curve;      // how the dim follows the layer's transition
    bool blur = false;       // blur what lies behind (a snapshot taken once when the layer opens)
    bool dismissible = true; // a tap on the barrier closes the layer with no result
};

struct TransitionTimes {
    std::chrono::milliseconds forward;
    std::chrono::milliseconds reverse;
};

// A barrier and one content widget above it: the base of dialogs and sheets. Subclasses place the content
// for the transition's value; a tap outside the content dismisses when the barrier allows it.
class ModalLayer : public OverlayLayer {
    Q_OBJECT
public:
    ModalLayer(QWidget* content, BarrierStyle barrier, TransitionTimes times);

    QWidget* content() const { return m_content; }
    const BarrierStyle& barrier() const { return m_barrier; }
    // The linear value of the opening (1) or closing (0) transition.
    qreal transition() const { return m_progress.value(); }
    bool hasBlurredBackdrop() const { return !m_backdrop.isNull(); }
    // The barrier's colour now.
    QColor barrierColour() const;

protected:
    void open() override;
    void runClosing(std::function<void()> done) override;
    void relayout() override { placeContent(m_progress.value()); }

    // Places the content for the transition value `t` (linear, 0..1).
    virtual void placeContent(qreal t) = 0;
    // Draws the content while it moves in a way a live widget cannot (scaled, faded); false leaves the
    // live content showing.
    virtual bool paintContentTransition(QPainter&, qreal) { return false; }
    // Where a tap does not dismiss: the content by default.
    virtual bool isInsideContent(const QPoint& point) const;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    motion::AnimationController& progress() { return m_progress; }

private:
    QWidget* m_content;
    BarrierStyle m_barrier;
    TransitionTimes m_times;
    motion::AnimationController m_progress;
    QImage m_backdrop;
    bool m_pressOutside = false;
};

} // namespace velyn
