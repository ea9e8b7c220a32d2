#pragma once

#include "widgets/motion/animation_controller.h"

#include <QAbstractButton>
#include <QColor>
#include <QRectF>

class QPainter;

namespace velyn {

// The glyphs of the log, connections and requests pages, drawn with a stroke of 1/12 of the box.
namespace list_glyphs {
// A circle with a bar across: stop (following, a connection).
void block(QPainter& painter, const QRectF& box, const QColor& color);
// An arrow up to a bar: back to the newest.
void verticalAlignTop(QPainter& painter, const QRectF& box, const QColor& color);
// A page with an arrow into a tray: save as.
void saveAs(QPainter& painter, const QRectF& box, const QColor& color);
// Three lines swept off to the side: clear everything.
void clearAll(QPainter& painter, const QRectF& box, const QColor& color);
} // namespace list_glyphs

// The floating button that turns following the newest on and off: a block sign while following, an arrow to
// the top while not. The change of sign fades, turns and scales the new one in over 300 ms.
class FollowButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSize = 56;
    static constexpr std::chrono::milliseconds kSwitch{300};

    explicit FollowButton(QWidget* parent = nullptr);

    void setFollowing(bool following);
    bool isFollowing() const { return m_following; }
    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateAccessibleName();

    bool m_following = true;
    motion::AnimationController m_switch;
};

} // namespace velyn
