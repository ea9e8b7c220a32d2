#pragma once

#include "account/account_models.h"
#include "account/velyn_auth_service.h"
#include "common/notifier.h"

#include <QtGlobal>

#include <optional>
#include <vector>

namespace velyn {

// The account's standing (normal at start) and the allowance of manual refreshes on the invalid-account
// view: at most 10 within any hour, kept in memory only.
class AccountStatusNotifier : public Notifier<AccountStatus> {
public:
    static constexpr int kRefreshLimit = 10;
    static constexpr qint64 kRefreshWindowMillis = 3600 * 1000;

    AccountStatusNotifier()
        : Notifier<AccountStatus>(AccountStatus::normal) {}

    AccountStatus setBanned() { return set(AccountStatus::banned); }
    AccountStatus setExpired() { return set(AccountStatus::expired); }
    AccountStatus setNormal() { return set(AccountStatus::normal); }

    void recordRefresh();
    bool canRefresh();
    int remainingRefreshes();

private:
    AccountStatus set(AccountStatus status) {
        setState(status);
        return status;
    }
    void prune();

    std::vector<qint64> m_refreshTimes; // milliseconds since the epoch, by the program's clock
};

// The last client information; every newly fetched document is news to its listeners, even with the
// same content.
class ClientInfoNotifier : public Notifier<std::optional<ClientInfo>> {
public:
    bool updateShouldNotify(const std::optional<ClientInfo>& previous,
                            const std::optional<ClientInfo>& next) const override {
        return previous.has_value() || next.has_value();
    }
};

// The sign-in state as the screens watch it: the service's status at creation, then every status it
// broadcasts.
class AuthStateNotifier : public Notifier<AuthStatus> {
public:
    explicit AuthStateNotifier(VelynAuthService& service);

private:
    Subscription m_subscription;
};

// The process-wide instances the state container hands out.
AccountStatusNotifier& accountStatusNotifier();
ClientInfoNotifier& clientInfoNotifier();

} // namespace velyn
