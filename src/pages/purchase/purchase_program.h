#pragma once

#include "purchase/purchase_page.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace velyn {

class AuthService;
class OverlayHost;

// The purchase page's services in the program: the account service's authenticated calls, the system's
// browser (which reports whether it could open the address) and the application's activation.
PurchaseServices programPurchaseServices(AuthService& account);

// What `AppScreenServices::setPurchasePage` takes: pushes a PurchasePage over the host's view and yields what
// it closes with (true once paid, false from its close button, none when dismissed or when the host has
// gone).
std::function<QCoro::Task<std::optional<bool>>()> purchasePageOpener(OverlayHost& host, AuthService& account);

} // namespace velyn
