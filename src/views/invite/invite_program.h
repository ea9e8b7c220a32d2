#pragma once

class QWidget;

namespace velyn {

class AuthService;

// The home shell's invitation tab in the program: an InviteView over the account service's authenticated
// calls, `openWeb` and the system clipboard, with dates in the machine's time zone. The home shell's
// `pageFor` gives it for `HomeTab::invitation`.
QWidget* makeInviteTab(AuthService& account);

} // namespace velyn
