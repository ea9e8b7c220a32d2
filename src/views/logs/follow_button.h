#pragma once

#include "widgets/motion/animation_controller.h"

#include <QAbstractButton>

namespace velyn {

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
