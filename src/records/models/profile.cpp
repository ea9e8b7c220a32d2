/*
 * Creates profiles, reads their subscription expiry, and looks them up or stores them in lists
 * passed by the caller. A new profile from normal belongs to no list yet; copyAndAddProfile places
 * it and settles its label through the two helpers below. Lists are never changed in place: the
 * caller gets a new one back and must keep it.
 */
#include "models/profile.h"

#include "common/utils.h"

#include <QStringList>

namespace velyn {

namespace {

// The profile's own identifier is skipped, so storing a profile again does not clash with its own
// earlier label.
bool labelTakenByOther(const QList<Profile>& profiles, const QString& label, qint64 id) {
    return std::any_of(profiles.cbegin(), profiles.cend(),
                       [&](const Profile& other) { return other.id != id && other.label == label; });
}

// The comparison uses the trimmed label, or the identifier when that is blank: a blank label with
// id 7 is checked as "7". A taken label is replaced by what getOverwriteLabel makes of it and
// checked again, so the loop ends only once that yields a free one.
QString uniqueLabel(const QList<Profile>& profiles, QString label, qint64 id) {
    for (;;) {
        const QString trimmed = label.trimmed();
        const QString effective = trimmed.isEmpty() ? QString::number(id) : trimmed;
        if (!labelTakenByOther(profiles, effective, id))
            return label;
        label = getOverwriteLabel(effective);
    }
}

} // namespace

SubscriptionInfo SubscriptionInfo::formHString(const std::optional<QString>& header) {
    SubscriptionInfo info;
    if (!header)
        return info;
    std::optional<qint64> expire;
    for (const QString& piece : header->split(QLatin1Char(';'))) {
        const QStringList parts = piece.trimmed().split(QLatin1Char('='));
        // Pieces without exactly one "=" are skipped, such as the empty piece after a trailing
        // semicolon.
        if (parts.size() != 2)
            continue;
        if (parts[0].trimmed() != QLatin1String("expire"))
            continue;
        bool ok = false;
        const qint64 value = parts[1].trimmed().toLongLong(&ok, 10);
        // The last expire entry wins, even an unreadable one: "expire=5; expire=x" ends with 0,
        // not 5.
        expire = ok ? std::optional<qint64>(value) : std::nullopt;
    }
    // The service reports usage elsewhere; the header only sets the expiry.
    info.expire = expire.value_or(0);
    return info;
}

Profile Profile::normal(const std::function<qint64()>& nextId, const std::optional<QString>& label,
                        const QString& url) {
    Profile profile;
    profile.id = nextId();
    profile.label = label.value_or(QString());
    profile.url = url;
    // The constant is in seconds and converts implicitly to the field's microseconds, 86400
    // becoming 86400000000.
    profile.autoUpdateDuration = kDefaultAutoUpdateDuration;
    return profile;
}

// The order is not part of the key, so links that differ only in it share one key. Profile 7 and
// rule 42 without a scene give "7_42".
QString ProfileRuleLink::key() const {
    QStringList parts;
    if (profileId)
        parts << QString::number(*profileId);
    parts << QString::number(ruleId);
    if (scene)
        parts << enumQName(*scene);
    return parts.join(QLatin1Char('_'));
}

std::optional<Profile> getProfile(const QList<Profile>& profiles, std::optional<qint64> id) {
    if (!id)
        return std::nullopt;
    for (const auto& profile : profiles)
        if (profile.id == *id)
            return profile;
    return std::nullopt;
}

VM2<QList<Profile>, Profile> copyAndAddProfile(const QList<Profile>& profiles, const Profile& profile) {
    QList<Profile> copy = profiles;
    Profile stored = profile;
    // The returned profile may carry a different label from the one passed in, so callers should
    // go on with that one.
    stored.label = uniqueLabel(profiles, profile.label, profile.id);
    const auto it =
        std::find_if(copy.begin(), copy.end(), [&](const Profile& p) { return p.id == profile.id; });
    if (it == copy.end())
        copy.append(stored);
    else
        *it = stored;
    return {copy, stored};
}

// The codecs and text forms of the records declared in profile.h, compiled once here.
VELYN_INSTANTIATE_RECORD(SubscriptionInfo)
VELYN_INSTANTIATE_RECORD(Profile)
VELYN_DEFINE_LARGE_RECORD(Profile)
VELYN_INSTANTIATE_RECORD(ProfileRuleLink)

} // namespace velyn
