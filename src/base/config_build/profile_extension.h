#pragma once

#include "account/http_client.h"
#include "models/profile.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace velyn {

// What the profile file operations ask of the outside: the core's check of a configuration file and the
// download of a profile's address.
struct ProfileFileServices {
    // "" when the core accepts the file, else the core's error text.
    std::function<QCoro::Task<QString>(QString path)> validate;
    // The response of a GET of the address, with the body as bytes; download failures are thrown.
    std::function<QCoro::Task<HttpResponse>(QString url)> download;

    // The process-wide core and the subscription-download request.
    static ProfileFileServices standard();
};

// The operations on a profile's configuration file ("profiles"/<id>.yaml in the home folder). A text
// reaches that file only after the core has accepted it, and it replaces the file in one step (a private
// sibling is written and renamed over it), so the file always holds a whole, accepted configuration. None
// of these writes the profile list: each yields the changed profile for the caller to store.
namespace ProfileExtension {

// "profile_" + the identifier: the key of the profile's is-updating flag.
QString updatingKey(const Profile& profile);

// The path of the profile's file, which is created empty (with its folders) when missing.
QCoro::Task<QString> file(Profile profile);
// The path of the profile's file; only with `create` is a missing file created empty.
QCoro::Task<QString> _getFile(Profile profile, bool create = true);

// When the profile's file is missing and the profile has an address: the downloaded profile (`update`).
// Otherwise none, and nothing is done.
QCoro::Task<std::optional<Profile>>
checkAndUpdateAndCopy(Profile profile, ProfileFileServices services = ProfileFileServices::standard());

// Downloads the profile's address and saves the body (`saveFile`). A blank label takes the file name the
// response gives, else the identifier; the subscription figures come from "subscription-userinfo".
QCoro::Task<Profile> update(Profile profile, ProfileFileServices services = ProfileFileServices::standard());

// Has the core check the bytes and makes them the profile's file; yields the profile with its update time
// set to now. A text the core rejects is thrown as SubscriptionUnreadableError (the core's error text is
// logged and kept in it), a check the core never answered as its no-answer text; the profile's file keeps
// its content. The temporary file of the check is removed either way.
QCoro::Task<Profile> saveFile(Profile profile, QByteArray bytes,
                              ProfileFileServices services = ProfileFileServices::standard());

} // namespace ProfileExtension

} // namespace velyn
