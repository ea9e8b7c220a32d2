#pragma once

#include "account/account_models.h"
#include "models/profile.h"

#include <QByteArray>
#include <QList>

#include <QCoroTask>

#include <optional>

namespace velyn {

// What keeping the subscription as the one profile needs of the profile list and the controller.
class SubscriptionProfileHost {
public:
    virtual ~SubscriptionProfileHost() = default;

    virtual std::optional<Profile> currentProfile() const = 0;
    virtual QList<Profile> profiles() const = 0;
    virtual qint64 nextProfileId() = 0;
    // Has the core check the text, writes the profile's file and yields the profile with its update time
    // set to now; fails with the core's message.
    virtual QCoro::Task<Profile> saveFile(Profile profile, QByteArray bytes) = 0;
    // Puts the profile into the list; it becomes current when none is.
    virtual void putProfile(const Profile& profile) = 0;
    virtual QCoro::Task<void> deleteProfile(qint64 id) = 0;
    virtual QCoro::Task<void> applyProfile(bool force) = 0;
};

// Keeps a downloaded subscription as the one subscription profile: the current profile (else the first,
// else a new one labelled "Velyn") takes the text and the expiry, every other profile goes, and the
// profile is applied. The same text as last time is not saved again while a profile is current.
class SubscriptionSaver {
public:
    static SubscriptionSaver& instance();

    QCoro::Task<void> save(SubscriptionProfileHost& host, SubscriptionResponse response, bool force = false);
    const std::optional<QString>& lastSavedContent() const { return m_lastSaved; }

private:
    std::optional<QString> m_lastSaved;
};

inline QCoro::Task<void> saveSubscriptionAsProfile(SubscriptionProfileHost& host,
                                                   SubscriptionResponse response, bool force = false) {
    co_await SubscriptionSaver::instance().save(host, std::move(response), force);
}

} // namespace velyn
