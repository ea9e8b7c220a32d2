#pragma once

#include "account/account_models.h"
#include "common/notifier.h"
#include "home/nav_bar.h"
#include "invite/invite_badge.h"
#include "widgets/motion/animation_controller.h"

#include <optional>
#include <vector>

namespace velyn {

// The home shell's entry for the invitation tab, in the side bar or the bottom bar: a gift over "邀请",
// filled and bold while the tab is current, with the small red badge that the client information announces
// until the user taps the entry. A tap marks the badge's id seen (kept across restarts) and switches tabs.
class InviteNavButton final : public home::CustomNavEntry {
    Q_OBJECT
public:
    static constexpr QRgb kBadgeRed = 0xFFE5484D;

    InviteNavButton(home::NavForm form, bool selected, Notifier<std::optional<ClientInfo>>& clientInfo,
                    InviteBadgeMemory& memory, QWidget* parent = nullptr);

    void setSelected(bool selected) override;
    bool isSelected() const override { return m_selected; }
    home::NavForm form() const { return m_form; }

    // The badge shown now (empty for none), and the tooltip (bottom bar only).
    QString badgeText() const;
    QString tooltipText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();
    QRectF faceRect() const;

    home::NavForm m_form;
    bool m_selected;
    Notifier<std::optional<ClientInfo>>& m_clientInfo;
    InviteBadgeMemory& m_memory;
    motion::AnimationController m_fill;
    bool m_pressed = false;
    std::vector<Subscription> m_subscriptions;
};

// The factory the home shell takes for its invitation entry (`VelynHome::Services::invitationEntry`).
home::NavEntryFactory inviteNavEntry(Notifier<std::optional<ClientInfo>>& clientInfo,
                                     InviteBadgeMemory& memory);

} // namespace velyn
