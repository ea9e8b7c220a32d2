#pragma once

#include "common/lifetime.h"
#include "common/notifier.h"
#include "models/profile.h"
#include "settings/settings_services.h"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace velyn {

class BusyButton;
class DraggableSheetLayer;

// The subscription sheet: who is signed in, whether a subscription profile is stored, and a button that
// downloads the subscription again and keeps it as the one profile.
class ProfileManagementView final : public QWidget {
    Q_OBJECT
public:
    // `sheet`: the draggable sheet it lies in; none when shown on its own (screenshots).
    ProfileManagementView(std::shared_ptr<const SettingsServices> services, DraggableSheetLayer* sheet,
                          QWidget* parent = nullptr);
    ProfileManagementView(std::shared_ptr<const SettingsServices> services, DraggableSheetLayer& sheet)
        : ProfileManagementView(std::move(services), &sheet) {}
    ~ProfileManagementView() override;

    bool isRefreshing() const { return m_refreshing; }
    BusyButton* refreshButton() const { return m_refresh; }
    // The texts the cards show now, top to bottom.
    QStringList shownTexts() const;
    bool showsAccountCard() const { return m_account != nullptr; }

    // year-month-day hour:minute, each but the year padded to two digits.
    static QString formatDate(const QDateTime& time);

    QCoro::Task<void> refreshSubscription();

private:
    void rebuildCards();
    void setRefreshing(bool refreshing);

    std::shared_ptr<const SettingsServices> m_services;
    bool m_refreshing = false;
    QVBoxLayout* m_cards = nullptr;
    QWidget* m_cardsHost = nullptr;
    QWidget* m_account = nullptr;
    BusyButton* m_refresh = nullptr;
    std::vector<Subscription> m_subscriptions;
    OwnerLifetime m_lifetime; // last: ends first
};

} // namespace velyn
