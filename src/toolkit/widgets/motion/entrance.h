#pragma once

#include "widgets/motion/snapshot_transition.h"
#include "widgets/ui_clock.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <optional>

namespace velyn::motion {

namespace looks {
// Fades in along the ease-out curve while sliding from `beginOffset` (fractions of the content's size) to its
// place along the ease-out cubic curve.
Look growth(QPointF beginOffset);
// Fully opaque once the progress reaches 0.3; grows from 70 % along the linear-out-slow-in curve.
Look fadeScaleEnter();
} // namespace looks

// A one-time entrance of a child widget: the child stays invisible (keeping its place) from creation until
// the entrance has run, which starts `delay` after the box is first shown. It runs once per box; a box
// destroyed before its delay ends never starts. With motion off or painting paused it shows the child at
// once.
class EntranceBox : public QWidget {
    Q_OBJECT
public:
    enum class Phase { waiting, entering, entered };

    ~EntranceBox() override;

    QWidget* child() const { return m_child; }
    Phase phase() const { return m_phase; }
    // The running entrance, or none.
    SnapshotTransition* transition() const { return m_transition; }

signals:
    void entered();

protected:
    EntranceBox(QWidget* child, std::chrono::milliseconds delay, SnapshotTransition::Options entrance,
                QWidget* parent);
    void showEvent(QShowEvent* event) override;

private:
    void begin();
    void reveal();

    QWidget* m_child;
    std::chrono::milliseconds m_delay;
    SnapshotTransition::Options m_entrance;
    UiTimer m_delayTimer;
    std::optional<Concealment> m_concealment;
    QPointer<SnapshotTransition> m_transition;
    Phase m_phase = Phase::waiting;
    bool m_mounted = false;
};

// The staggered entrance of a block of content: after `delay` it fades in while sliding up from 5 % of its
// height below its place, in 400 ms.
class GrowthAnimation final : public EntranceBox {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultDuration{400};
    static constexpr QPointF defaultBeginOffset{0.0, 0.05};

    GrowthAnimation(QWidget* child, std::chrono::milliseconds delay, QWidget* parent = nullptr);
    GrowthAnimation(QWidget* child, std::chrono::milliseconds delay, std::chrono::milliseconds duration,
                    QPointF beginOffset, QWidget* parent = nullptr);
};

// A card's entrance when it is first shown: it fades in and grows from 70 % of its size in 300 ms,
// ease-in-out.
class FadeScaleEnterBox final : public EntranceBox {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds duration{300};

    explicit FadeScaleEnterBox(QWidget* child, QWidget* parent = nullptr);
};

} // namespace velyn::motion
