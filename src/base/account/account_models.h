#pragma once

#include "common/json.h"
#include "enum/enum_support.h"
#include "models/record.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace velyn {

// The sign-in state that the account service broadcasts.
VELYN_ENUM(AuthStatus, unknown, authenticated, unauthenticated)
// The account's standing as the backend reports it.
VELYN_ENUM(AccountStatus, normal, banned, expired)
// What a failed subscription or account request means for the account.
VELYN_ENUM(SubscriptionErrorCode, expired, banned, unauthorized, network)

// The signed-in user and the session's tokens; the access token is the bearer token of every
// authenticated request.
struct AuthUser {
    QString id;
    QString email;
    std::optional<QString> displayName;
    QString accessToken;
    QString refreshToken;
    std::optional<QDateTime> expiresAt;

    VELYN_RECORD(AuthUser, VELYN_FIELD(id), VELYN_FIELD_REQUIRED(email), VELYN_FIELD(displayName),
                 VELYN_FIELD(accessToken), VELYN_FIELD(refreshToken), VELYN_FIELD(expiresAt))

    // `expiresAt` travels as an ISO-8601 text.
    static AuthUser readJson(const Json& json);
    static Json writeJson(const AuthUser& user);
};
VELYN_EXTERN_RECORD(AuthUser)

// The backend's client-information document, kept as it arrived. A value of the wrong JSON type under a
// key makes that key's getter fail with JsonReadError.
class ClientInfo {
public:
    ClientInfo() = default;
    // `document` must be a JSON object.
    explicit ClientInfo(Json document);

    const Json& document() const { return m_document; }

    std::optional<Json> sub() const;
    bool active() const;
    // "sub" -> "expires_at" in whole seconds since the epoch; 0 when absent.
    qint64 expiresAt() const;
    // "buy_url", or the site's plans page when the backend gives none.
    QString buyUrl() const;
    Json invite() const;
    QString inviteTooltip() const;
    QString inviteBadgeId() const;
    QString inviteBadge() const;
    QString tgGroupUrl() const;
    // The notices of "tips", when the backend sends them.
    std::optional<QStringList> tips() const;

    friend bool operator==(const ClientInfo&, const ClientInfo&) = default;

private:
    Json m_document = Json::object();
};

// The failure of a subscription or account request: the code says what it means for the account, the
// message is the Chinese text for the user (and the failure's text form).
class SubscriptionException : public std::runtime_error {
public:
    SubscriptionException(SubscriptionErrorCode code, const QString& message)
        : std::runtime_error(message.toStdString())
        , m_code(code)
        , m_message(message) {}

    SubscriptionErrorCode code() const { return m_code; }
    const QString& message() const { return m_message; }

private:
    SubscriptionErrorCode m_code;
    QString m_message;
};

// A downloaded subscription with the plan's expiry (seconds since the epoch, 0 when not known).
struct SubscriptionResponse {
    QString content;
    qint64 expire = 0;

    friend bool operator==(const SubscriptionResponse&, const SubscriptionResponse&) = default;
};

} // namespace velyn
