#pragma once

#include "widgets/overlay_motion.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <chrono>

namespace velyn {

// Holds one child at a time, filling its width from the top, and cross-fades when the child is replaced:
// the old child's snapshot fades out while the new one's fades in, then the live child shows. Kept small
// and on its own so a fade-through switcher can take its place.
class CrossFadeBox final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDuration{300};

    explicit CrossFadeBox(QWidget* parent = nullptr);

    // Takes `child` (none: empty) and drops the previous one.
    void setChild(QWidget* child);
    QWidget* child() const { return m_child; }
    bool isFading() const { return m_progress.isRunning(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeChild();
    QPixmap snapshot(QWidget* widget) const;

    QPointer<QWidget> m_child;
    QPixmap m_outgoing;
    QPixmap m_incoming;
    TransitionProgress m_progress;
};

} // namespace velyn
