#pragma once

#include "models/profile.h"

#include <QCoroTask>
#include <QString>

namespace velyn {

class AppController;

// Adding, updating and deleting profiles.
class ProfilesControllerExt {
public:
    explicit ProfilesControllerExt(AppController& app) : m_app(app) {}

    QCoro::Task<void> addProfileFormURL(QString url);
    void putProfile(const Profile& profile);
    QCoro::Task<void> autoUpdateProfiles();
    // Failures are passed on to the caller.
    QCoro::Task<void> updateProfile(Profile profile, bool showLoading = false);
    QCoro::Task<void> deleteProfile(qint64 id);
    QCoro::Task<void> clearEffect(qint64 id);

private:
    AppController& m_app;
};

} // namespace velyn
