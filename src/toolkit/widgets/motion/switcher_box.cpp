/*
 * Swaps the single child of a box, either at once or through a snapshot transition when the
 * child's class or key changes. The new child enters the layout right away, but is concealed while
 * its picture animates, and the end of the transition lifts the concealment. The concealment has
 * to let go of a child before that child is discarded, otherwise it would show it again.
 */
#include "widgets/motion/switcher_box.h"

#include <QVBoxLayout>

namespace velyn::motion {

namespace looks {

// With a = 0.5 a picture has half its size, opacity 0.8 and 0.9 turns, which is 36 degrees short
// of upright. Where the curve overshoots to a = 1.1, the turn reaches 1.02 and the opacity 1.04,
// which the painting caps at 1.
Look fadeRotationScale() {
    const auto layer = [](qreal a) {
        LayerLook look;
        look.scale = a;
        look.opacity = 0.6 + 0.4 * a;
        look.turns = 0.8 + 0.2 * a;
        return look;
    };
    return [layer](qreal t) {
        TransitionLook look;
        look.incoming = layer(curves::easeOutBack.at(t));
        look.outgoing = layer(curves::easeInBack.at(1.0 - t));
        return look;
    };
}

} // namespace looks

SwitcherBox::SwitcherBox(Look look, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent)
    , m_look(std::move(look))
    , m_alignment(alignment)
    , m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
}

SwitcherBox::~SwitcherBox() {
    // Members are destroyed before QWidget deletes the children, so without this the concealment
    // would show the child of a box that is going away.
    if (m_concealment)
        m_concealment->release();
}

bool SwitcherBox::isSameIdentity(QWidget* child, const QString& key) const {
    // `typeid` on the dereferenced pointer gives the dynamic class, so two different QWidget
    // subclasses with the same key still count as different.
    return m_child && m_type && *m_type == std::type_index(typeid(*child)) && m_key == key;
}

void SwitcherBox::setChild(QWidget* child, const QString& key) {
    if (!child || child == m_child)
        return;
    if (!m_child || !isVisible()) {
        delete m_transition;
        replaceChild(child, key);
        return;
    }
    if (isSameIdentity(child, key)) {
        replaceChild(child, key);
        // The running transition goes on with the new child's picture, so that child has to be
        // concealed in turn.
        if (m_transition) {
            m_concealment.emplace(child);
            m_transition->replaceIncoming(SnapshotLayer::live(child));
        }
        return;
    }
    // What shows now leaves: the child, or the picture of a switch that is still running.
    SnapshotLayer outgoing = m_transition ? SnapshotLayer::of(m_transition->grab(), m_transition->pos())
                                          : SnapshotLayer::of(m_child, this);
    // Only after the grab above, which needs the old overlay. A switch in mid-run thus continues
    // from what was on screen.
    delete m_transition;
    replaceChild(child, key);
    m_concealment.emplace(child);
    m_transition =
        new SnapshotTransition(this, std::move(outgoing), SnapshotLayer::live(child), {m_look, duration});
    connect(m_transition, &SnapshotTransition::finished, this, &SwitcherBox::settle);
    // Comes last: with motion off, `finished` is emitted inside this call, and `settle` must
    // already be connected and find the concealment in place.
    m_transition->start();
}

void SwitcherBox::replaceChild(QWidget* child, const QString& key) {
    if (m_concealment) {
        m_concealment->release();
        m_concealment.reset();
    }
    if (QWidget* old = m_child) {
        m_layout->removeWidget(old);
        old->hide();
        // Later, not now: the switch may come from a signal of the old child itself.
        old->deleteLater();
    }
    m_child = child;
    m_type.emplace(typeid(*child));
    m_key = key;
    m_layout->addWidget(child, 0, m_alignment);
    child->show();
}

void SwitcherBox::settle() {
    m_concealment.reset();
}

FadeThroughBox::FadeThroughBox(QWidget* parent, Qt::Alignment alignment)
    : SwitcherBox(looks::fadeThrough(), alignment, parent) {}

FadeRotationScaleBox::FadeRotationScaleBox(QWidget* parent)
    : SwitcherBox(looks::fadeRotationScale(), Qt::AlignCenter, parent) {}

} // namespace velyn::motion

#include "moc_switcher_box.cpp"
