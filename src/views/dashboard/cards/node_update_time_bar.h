#pragma once

#include "common/lifetime.h"
#include "common/notifier.h"
#include "dashboard/cards/card_logic.h"

#include <QWidget>

#include <QCoroTask>

#include <optional>

namespace velyn {

class DashboardCardServices;

class SpinnerTurn;

// The one-line bar under the node card that tells how old the node list is ("Node list updated 3 hours
// ago", amber once older than a day) and, for a profile downloaded from an address, updates it on a tap.
// Without a current profile it is hidden and takes no space. A failed update is told as an in-app message.
class NodeUpdateTimeBar final : public QWidget {
    Q_OBJECT
public:
    explicit NodeUpdateTimeBar(DashboardCardServices& services, QWidget* parent = nullptr);
    ~NodeUpdateTimeBar() override;

    const UpdateBarState& state() const { return m_state; }
    QColor textColor() const;
    bool isSpinning() const;
    // The text as drawn at the present width (elided when longer).
    QString shownText() const;

    // `_handleUpdate`: updates the current profile when the bar takes taps now.
    QCoro::Task<void> handleUpdate();
    // Reads the profile and the clock again (the bar does so by itself once a minute while shown).
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void watchUpdating();
    void updateShown();

    DashboardCardServices& m_services;
    std::optional<Profile> m_profile;
    UpdateBarState m_state;
    SpinnerTurn* m_spinner;
    bool m_pressed = false;
    Subscription m_profileWatch;
    Subscription m_updatingWatch;
    std::optional<QString> m_updatingKey;
    OwnerLifetime m_lifetime; // last: ends first
};

} // namespace velyn
