#pragma once

#include "models/profile.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace velyn {

class AppController;

// What the profile operations need of a profile's configuration file. Every new text passes the core's
// check before it replaces the file; a text the core refuses leaves the file as it was.
class ProfileFiles {
public:
    virtual ~ProfileFiles() = default;
    // Downloads the profile's address into its file; yields the profile with the label, the subscription
    // figures and the update time of the download. Download failures and the core's refusal are thrown.
    virtual QCoro::Task<Profile> update(Profile profile) = 0;
    // Checks the bytes with the core and makes them the profile's file; yields the profile with its update
    // time set to now. The core's refusal is thrown as its text.
    virtual QCoro::Task<Profile> saveFile(Profile profile, QByteArray bytes) = 0;
};

// The program's profile files.
ProfileFiles& profileFiles();

// Adding, updating and deleting profiles.
class ProfilesControllerExt {
public:
    explicit ProfilesControllerExt(AppController& app)
        : m_app(app) {}

    // Tells the user of every stored profile write that fails (the list has gone back to the stored one
    // by then). Called when the controller is attached; nothing for a list that storage does not run.
    void tellFailedWrites();

    QCoro::Task<void> addProfileFormURL(QString url);
    void putProfile(const Profile& profile);
    QCoro::Task<void> autoUpdateProfiles();
    // Failures are passed on to the caller.
    QCoro::Task<void> updateProfile(Profile profile, bool showLoading = false);
    QCoro::Task<void> deleteProfile(qint64 id);
    QCoro::Task<void> clearEffect(qint64 id);

    // The route rules that apply to every profile, in order.
    QCoro::Task<QStringList> globalRules();
    // Stores the rule lines as the rules of every profile and applies the profile again (debounced) once
    // they are stored. A line that is no rule fails with RuleFormatError before anything is stored.
    QCoro::Task<void> setGlobalRules(QStringList values);

private:
    void setUpdating(qint64 id, bool updating);

    AppController& m_app;
};

} // namespace velyn
