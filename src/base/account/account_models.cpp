/*
 * Converts the signed-in user to and from JSON and reads single values out of the
 * client-information document on demand. ClientInfo checks once that its document is an object,
 * and its getters then look up their keys anew on each call, so a bad value surfaces only when its
 * getter is used. Absent and null are treated alike throughout, and the shared helpers turn both
 * into nullopt or an empty text.
 */
#include "account/account_models.h"

#include "account/endpoints.h"

#include <cmath>

namespace velyn {

namespace {

// A present value of another type fails in fromJson, which sees just the value and so cannot name
// the key; callers that want the key in the error add it themselves.
std::optional<QString> optionalTextAt(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return fromJson<QString>(*it);
}

} // namespace

// Only the email has to be present. An object holding nothing else gives an empty id, empty
// tokens, no display name and no expiry.
AuthUser AuthUser::readJson(const Json& json) {
    if (!json.is_object())
        throw JsonReadError(JsonReadError::Kind::WrongType, {}, std::string("AuthUser expects an object"));
    AuthUser user;
    user.id = optionalTextAt(json, "id").value_or(QString());
    const auto email = json.find("email");
    if (email == json.end() || email->is_null())
        throw JsonReadError(JsonReadError::Kind::MissingRequired, {}, "email is required");
    user.email = fromJson<QString>(*email);
    user.displayName = optionalTextAt(json, "displayName");
    user.accessToken = optionalTextAt(json, "accessToken").value_or(QString());
    user.refreshToken = optionalTextAt(json, "refreshToken").value_or(QString());
    if (const auto expires = optionalTextAt(json, "expiresAt")) {
        const QDateTime parsed = QDateTime::fromString(*expires, Qt::ISODateWithMs);
        // An empty or malformed text is rejected instead of being taken as "no expiry", which only
        // an absent or null value means.
        if (!parsed.isValid())
            throw JsonReadError(JsonReadError::Kind::WrongType, "expiresAt", "not an ISO-8601 date-time");
        user.expiresAt = parsed;
    }
    return user;
}

Json AuthUser::writeJson(const AuthUser& user) {
    Json json = Json::object();
    json["id"] = user.id.toStdString();
    json["email"] = user.email.toStdString();
    // A missing value is written as null, not left out; readJson turns null back into nullopt, so
    // the round trip keeps the difference between no name and an empty one.
    json["displayName"] = user.displayName ? Json(user.displayName->toStdString()) : Json(nullptr);
    json["accessToken"] = user.accessToken.toStdString();
    json["refreshToken"] = user.refreshToken.toStdString();
    json["expiresAt"] =
        user.expiresAt ? Json(user.expiresAt->toString(Qt::ISODateWithMs).toStdString()) : Json(nullptr);
    return json;
}

ClientInfo::ClientInfo(Json document)
    : m_document(std::move(document)) {
    // The getters rely on this check when they search the document by key.
    if (!m_document.is_object())
        throw JsonReadError(JsonReadError::Kind::WrongType, {}, "client information must be an object");
}

namespace {

// The object under `key`: none when absent or null, a failure for any other type.
std::optional<Json> optionalObjectAt(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_object())
        throw JsonReadError(JsonReadError::Kind::WrongType, key, "expected an object");
    // The result is a copy, so callers can keep it independently of the document.
    return *it;
}

QString textOrEmpty(const Json& object, const char* key) {
    try {
        return optionalTextAt(object, key).value_or(QString());
    } catch (const JsonReadError& error) {
        // Adds the key to the error before it reaches the caller.
        throw error.under(key);
    }
}

} // namespace

std::optional<Json> ClientInfo::sub() const {
    return optionalObjectAt(m_document, "sub");
}

bool ClientInfo::active() const {
    const auto subscription = sub();
    if (!subscription)
        return false;
    const auto it = subscription->find("active");
    // Any value that is not a boolean, such as 1 or the text "true", counts as inactive and raises
    // no error; a "sub" of the wrong type still throws.
    return it != subscription->end() && it->is_boolean() && it->get<bool>();
}

qint64 ClientInfo::expiresAt() const {
    const auto subscription = sub();
    if (!subscription)
        return 0;
    const auto it = subscription->find("expires_at");
    if (it == subscription->end() || it->is_null())
        return 0;
    if (!it->is_number())
        throw JsonReadError(JsonReadError::Kind::WrongType, "sub.expires_at", "expected a number");
    // Integers are read directly because a detour through double would lose precision above 2^53.
    // Other numbers are cut toward zero below: 1999.9 gives 1999 and -1.5 gives -1.
    if (it->is_number_integer())
        return it->get<qint64>();
    return static_cast<qint64>(std::trunc(it->get<double>()));
}

QString ClientInfo::buyUrl() const {
    try {
        // Only an absent or null value falls through to the plans page; an empty text is returned
        // as it is.
        if (const auto url = optionalTextAt(m_document, "buy_url"))
            return *url;
    } catch (const JsonReadError& error) {
        throw error.under("buy_url");
    }
    return siteOrigin() + QStringLiteral("/user/plans");
}

// Without an invite section the empty object lets the text getters below return empty strings.
Json ClientInfo::invite() const {
    return optionalObjectAt(m_document, "invite").value_or(Json::object());
}

QString ClientInfo::inviteTooltip() const {
    return textOrEmpty(invite(), "tooltip");
}
QString ClientInfo::inviteBadgeId() const {
    return textOrEmpty(invite(), "badge_id");
}
QString ClientInfo::inviteBadge() const {
    return textOrEmpty(invite(), "badge");
}
QString ClientInfo::tgGroupUrl() const {
    return textOrEmpty(m_document, "tg_group_url");
}

std::optional<QStringList> ClientInfo::tips() const {
    const auto it = m_document.find("tips");
    // An empty array gives an empty list, which stays distinct from nullopt for no tips at all.
    if (it == m_document.end() || it->is_null())
        return std::nullopt;
    return fromJson<QList<QString>>(*it);
}

// The codecs and text forms of the records declared in account_models.h, compiled once here.
VELYN_INSTANTIATE_RECORD(AuthUser)

} // namespace velyn
