/*
 * Saves the downloaded text through the host, puts the resulting profile into the list, starts the
 * removal of the others and applies it, in that order, so a failed save leaves the list untouched.
 */
#include "account/subscription_profile.h"

#include "common/detached.h"

namespace velyn {

SubscriptionSaver& SubscriptionSaver::instance() {
    static SubscriptionSaver saver;
    return saver;
}

QCoro::Task<void> SubscriptionSaver::save(SubscriptionProfileHost& host, SubscriptionResponse response,
                                          bool force) {
    const std::optional<Profile> current = host.currentProfile();
    if (!force && current && m_lastSaved == response.content)
        co_return;

    // Copied before the save and put back after it, so the user's selections survive the new text.
    const OrderedMap<QString, QString> selections =
        current ? current->selectedMap : OrderedMap<QString, QString>();
    const QByteArray bytes = response.content.toUtf8();
    SubscriptionInfo usage;
    usage.expire = response.expire;
    const QList<Profile> profiles = host.profiles();

    std::optional<Profile> target = current;
    if (!target && !profiles.isEmpty())
        target = profiles.first();
    const bool isNew = !target;
    const Profile base =
        target ? *target : Profile::normal([&host] { return host.nextProfileId(); }, QStringLiteral("Velyn"));

    Profile saved = co_await host.saveFile(base, bytes);
    saved.subscriptionInfo = usage;
    saved.selectedMap = selections;
    host.putProfile(saved);
    if (!isNew) {
        for (const Profile& other : profiles) {
            if (other.id != saved.id)
                runDetached(host.deleteProfile(other.id), QStringLiteral("deleteProfile"));
        }
    }
    co_await host.applyProfile(true);
    // Remembered only after applying succeeded; after a failure the same text is tried again.
    m_lastSaved = response.content;
}

} // namespace velyn
