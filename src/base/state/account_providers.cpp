/*
 * Drops refresh times that have aged out before every count or addition, forwards the sign-in
 * service's broadcasts into a notifier, and creates the two process-wide notifiers on their first
 * call.
 */
#include "state/account_providers.h"

#include "common/clock.h"

#include <algorithm>

namespace velyn {

void AccountStatusNotifier::prune() {
    const qint64 oldest = Clock::instance().nowMillis() - kRefreshWindowMillis;
    std::erase_if(m_refreshTimes, [oldest](qint64 time) { return time < oldest; });
}

void AccountStatusNotifier::recordRefresh() {
    prune();
    m_refreshTimes.push_back(Clock::instance().nowMillis());
}

bool AccountStatusNotifier::canRefresh() {
    prune();
    return static_cast<int>(m_refreshTimes.size()) < kRefreshLimit;
}

int AccountStatusNotifier::remainingRefreshes() {
    prune();
    // Recording checks no limit, so the list can outgrow it: 12 recent times give 10 - 12 = -2,
    // which the clamp turns into 0.
    return std::clamp(kRefreshLimit - static_cast<int>(m_refreshTimes.size()), 0, kRefreshLimit);
}

AuthStateNotifier::AuthStateNotifier(VelynAuthService& service)
    : Notifier<AuthStatus>(service.status())
    , m_subscription(service.listen([this](AuthStatus status) { setState(status); })) {}

AccountStatusNotifier& accountStatusNotifier() {
    static AccountStatusNotifier notifier;
    return notifier;
}

ClientInfoNotifier& clientInfoNotifier() {
    static ClientInfoNotifier notifier;
    return notifier;
}

} // namespace velyn
