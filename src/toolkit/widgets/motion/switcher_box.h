#pragma once

#include "widgets/motion/snapshot_transition.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>
#include <typeindex>

class QVBoxLayout;

namespace velyn::motion {

namespace looks {
// Both pictures grow with the value a (0 to 1 coming in along the ease-out back curve, 1 to 0 going out
// along the ease-in back curve), fade from 0.6 + 0.4 a and turn from 0.8 + 0.2 a full turns: they arrive a
// fifth of a turn back and overshoot a little.
Look fadeRotationScale();
} // namespace looks

// A box that shows one child and switches to a new one with a transition when the child's identity (its
// class together with a key) changes. A new child of the same identity replaces the current one at once,
// as an update in place. The first child, and any switch while the box is not visible, comes without
// transition. The box owns its children.
class SwitcherBox : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds duration{300};

    ~SwitcherBox() override;

    void setChild(QWidget* child, const QString& key = {});
    QWidget* child() const { return m_child; }
    // The running switch, or none.
    SnapshotTransition* transition() const { return m_transition; }

protected:
    SwitcherBox(Look look, Qt::Alignment alignment, QWidget* parent);

private:
    bool isSameIdentity(QWidget* child, const QString& key) const;
    void replaceChild(QWidget* child, const QString& key);
    void settle();

    Look m_look;
    Qt::Alignment m_alignment;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_child;
    std::optional<std::type_index> m_type;
    QString m_key;
    std::optional<Concealment> m_concealment;
    QPointer<SnapshotTransition> m_transition;
};

// Swaps its content with a fade-through (the in-app message line, the status lines of dashboard cards).
class FadeThroughBox final : public SwitcherBox {
    Q_OBJECT
public:
    explicit FadeThroughBox(QWidget* parent = nullptr,
                            Qt::Alignment alignment = Qt::AlignVCenter | Qt::AlignLeft);
};

// Swaps its content with a turn, fade and grow that overshoots (the floating scroll-to-end button).
class FadeRotationScaleBox final : public SwitcherBox {
    Q_OBJECT
public:
    explicit FadeRotationScaleBox(QWidget* parent = nullptr);
};

} // namespace velyn::motion
