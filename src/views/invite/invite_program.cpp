/*
 * Builds the invitation tab by giving an InviteView its services as three callbacks. The request
 * callback refers to the account service, which must therefore outlive the view.
 */
#include "invite/invite_program.h"

#include "account/auth_service.h"
#include "account/web_links.h"
#include "invite/invite_view.h"
#include "screen_services.h"

namespace velyn {

QWidget* makeInviteTab(AuthService& account) {
    InviteServices services;
    services.api = [&account](QByteArray method, QString path, std::optional<Json> body) {
        return account.clientApi(std::move(method), std::move(path), std::move(body));
    };
    services.openWeb = [](QString address) { return openWeb(std::move(address)); };
    services.copyText = [](const QString& text) {
        textClipboard().setText(text);
        // The view shows its "copied" message only when this returns true.
        return true;
    };
    return new InviteView(std::move(services));
}

} // namespace velyn
