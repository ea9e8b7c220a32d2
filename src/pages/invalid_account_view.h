#pragma once

#include "account/account_models.h"
#include "common/lifetime.h"
#include "common/notifier.h"
#include "top_level_pages.h"
#include "widgets/busy_button.h"

#include <QWidget>

#include <QCoroTask>

#include <vector>

class QLabel;

namespace velyn {

class ScreenServices;

// The page that stands in for the home shell while the signed-in account cannot be used:
// expired (no plan, or it ran out) or banned. It stops the proxy once shown, explains, offers buying a
// plan (expired) or the service's website (banned), lets the user re-check the account up to 10 times an
// hour, and signs out. It leaves by itself, replacing itself through `TopLevelPages`: for the home shell
// when the account state turns normal while signed in, for the welcome page when signed out.
//
// Signing out signs out first and only then resets the account state to normal, and a reset that finds
// the user signed out leads to the welcome page: the other order would show the home shell for a moment on
// the way out.
class InvalidAccountView final : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kExpiredColor = 0xFFD18B2A;
    static constexpr QRgb kBannedColor = 0xFFB54B3E;
    static constexpr QRgb kBodyColor = 0xFF667085;
    static constexpr QRgb kBlue = 0xFF1677FF;

    InvalidAccountView(ScreenServices& services, InvalidAccountReason reason, QWidget* parent = nullptr);
    ~InvalidAccountView() override;

    InvalidAccountReason reason() const { return m_reason; }
    bool isRefreshing() const { return m_refreshing; }

    QString titleText() const;
    QString bodyText() const;
    // "刷新状态（还可刷新 N 次）" with the allowance left now.
    QString refreshLabel() const;

    BusyButton* refreshButton() const { return m_refresh; }
    BusyButton* mainButton() const { return m_main; }
    BusyButton* logoutButton() const { return m_logout; }

    // `_refreshStatus`: re-checks the account, at most 10 times an hour.
    QCoro::Task<void> refreshStatus();
    // `_logout`: signs out, then resets the account state.
    QCoro::Task<void> logout();
    // `_openWebsite`.
    void openWebsite();

private:
    void rebuild();
    void leaveFor(bool home);
    void onAccountStatus(AccountStatus status);
    void onAuthState(AuthStatus status);

    ScreenServices& m_services;
    const InvalidAccountReason m_reason;
    bool m_refreshing = false;
    // Set when this view has asked its host for another page: nothing more happens from it.
    bool m_left = false;
    QLabel* m_title;
    QLabel* m_body;
    BusyButton* m_refresh;
    BusyButton* m_main;
    BusyButton* m_logout;
    std::vector<Subscription> m_subscriptions;
    OwnerLifetime m_lifetime; // last: ends first
};

} // namespace velyn
