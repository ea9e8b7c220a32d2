#pragma once

#include "enum/enums.h"
#include "models/record.h"
#include "models/tuples.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace velyn {

// The traffic and expiry figures of a subscription. `expire` counts seconds since 1970 UTC; 0 for none.
struct SubscriptionInfo {
    qint64 upload = 0;
    qint64 download = 0;
    qint64 total = 0;
    qint64 expire = 0;

    // The figures of a profile download's "subscription-userinfo" header. Only the expiry is taken from
    // it; the three counters stay 0 whatever the header says.
    static SubscriptionInfo formHString(const std::optional<QString>& header);

    VELYN_RECORD(SubscriptionInfo, VELYN_FIELD_CODEC(upload, "upload", codec::Truncating<qint64>),
                 VELYN_FIELD_CODEC(download, "download", codec::Truncating<qint64>),
                 VELYN_FIELD_CODEC(total, "total", codec::Truncating<qint64>),
                 VELYN_FIELD_CODEC(expire, "expire", codec::Truncating<qint64>))
};
VELYN_EXTERN_RECORD(SubscriptionInfo)

// One proxy configuration of the user: metadata here, its configuration text in "profiles"/<id>.yaml.
struct Profile {
    qint64 id = 0;
    QString label;
    std::optional<QString> currentGroupName;
    QString url;
    std::optional<QDateTime> lastUpdateDate;
    std::chrono::microseconds autoUpdateDuration{0};
    std::optional<SubscriptionInfo> subscriptionInfo;
    bool autoUpdate = true;
    OrderedMap<QString, QString> selectedMap;
    OrderedSet<QString> unfoldSet;
    OverwriteType overwriteType = OverwriteType::standard;
    std::optional<qint64> scriptId;
    std::optional<qint64> order;

    static constexpr std::chrono::seconds kDefaultAutoUpdateDuration{86400};

    // A new profile for an address (or none) with a fresh identifier from `nextId`, updated automatically
    // every 86400 s.
    static Profile normal(const std::function<qint64()>& nextId, const std::optional<QString>& label = {},
                          const QString& url = {});

    VELYN_LARGE_RECORD(Profile, VELYN_FIELD_CODEC_REQUIRED(id, "id", codec::Truncating<qint64>), VELYN_FIELD(label),
                 VELYN_FIELD(currentGroupName), VELYN_FIELD(url), VELYN_FIELD(lastUpdateDate),
                 VELYN_FIELD_CODEC_REQUIRED(autoUpdateDuration, "autoUpdateDuration", codec::Microseconds),
                 VELYN_FIELD(subscriptionInfo), VELYN_FIELD(autoUpdate), VELYN_FIELD(selectedMap),
                 VELYN_FIELD(unfoldSet), VELYN_FIELD(overwriteType),
                 VELYN_FIELD_CODEC(scriptId, "scriptId", codec::Truncating<std::optional<qint64>>),
                 VELYN_FIELD_CODEC(order, "order", codec::Truncating<std::optional<qint64>>))
};
VELYN_EXTERN_RECORD(Profile)

// The attachment of a user rule to one profile (added, or one of its rules switched off), or, without
// profile and scene, to every profile.
struct ProfileRuleLink {
    std::optional<qint64> profileId;
    qint64 ruleId = 0;
    std::optional<RuleScene> scene;
    std::optional<QString> order;

    // The link's row identifier: profile, rule and scene joined by "_", absent parts left out ("7_42_added",
    // or "42" for a link to every profile).
    QString key() const;

    VELYN_RECORD(ProfileRuleLink, VELYN_FIELD(profileId), VELYN_FIELD(ruleId), VELYN_FIELD(scene),
                 VELYN_FIELD(order))
};
VELYN_EXTERN_RECORD(ProfileRuleLink)

// The first profile with the identifier; none for no identifier.
std::optional<Profile> getProfile(const QList<Profile>& profiles, std::optional<qint64> id);

// A copy of the list holding the profile (in place of the first one with its identifier, else appended)
// under a label that no other profile of the list carries; also the profile as it was stored.
VM2<QList<Profile>, Profile> copyAndAddProfile(const QList<Profile>& profiles, const Profile& profile);

} // namespace velyn
