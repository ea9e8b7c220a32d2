/*
 * Stands in for the profile host that a subscription save works against, so a test can read back
 * what the save did. Saving a file keeps the bytes and stamps the profile but leaves the list
 * alone; putting the profile is what adds or replaces it there, and it becomes current when none
 * is. Failures are switched on by setting the reject text, and then reach the caller through the
 * awaited task.
 */
#pragma once

#include "account/subscription_profile.h"
#include "common/clock.h"

#include <QDir>
#include <QSaveFile>

#include <stdexcept>

namespace velyn::test {

// The profile list and the controller's profile operations, kept in memory; files go to `folder` when set.
class FakeProfileHost final : public SubscriptionProfileHost {
public:
    // An id that matches no entry of the list gives nothing, just as an unset one does.
    std::optional<Profile> currentProfile() const override {
        for (const Profile& profile : list)
            if (currentId && profile.id == *currentId)
                return profile;
        return std::nullopt;
    }
    QList<Profile> profiles() const override { return list; }
    // Raised before it is returned, so the first id is 1001, well clear of the small ids tests
    // pick by hand.
    qint64 nextProfileId() override { return ++lastId; }
    QCoro::Task<Profile> saveFile(Profile profile, QByteArray bytes) override {
        // Thrown before anything is written or counted, so a rejected save leaves the bytes, the
        // count and the folder as they were.
        if (rejectText)
            throw std::runtime_error(rejectText->toStdString());
        if (!folder.isEmpty()) {
            QSaveFile file(QDir(folder).filePath(QString::number(profile.id) + QStringLiteral(".yaml")));
            // QSaveFile puts the file in place at commit, so a failed write leaves an earlier file
            // of the same id intact.
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
                throw std::runtime_error("cannot write the profile");
        }
        savedBytes = bytes;
        ++saves;
        profile.lastUpdateDate = Clock::instance().nowLocal();
        co_return profile;
    }
    void putProfile(const Profile& profile) override {
        bool replaced = false;
        for (Profile& existing : list) {
            if (existing.id == profile.id) {
                existing = profile;
                replaced = true;
            }
        }
        if (!replaced)
            list.append(profile);
        if (!currentId)
            currentId = profile.id;
    }
    QCoro::Task<void> deleteProfile(qint64 id) override {
        list.removeIf([id](const Profile& profile) { return profile.id == id; });
        // No other profile moves up; the next one put becomes current.
        if (currentId == id)
            currentId.reset();
        ++deletes;
        co_return;
    }
    QCoro::Task<void> applyProfile(bool force) override {
        applied << force;
        co_return;
    }

    static Profile profile(qint64 id, const QString& label) {
        Profile profile;
        profile.id = id;
        profile.label = label;
        return profile;
    }

    QList<Profile> list;
    std::optional<qint64> currentId;
    qint64 lastId = 1000;
    std::optional<QString> rejectText;
    QString folder;
    QByteArray savedBytes;
    int saves = 0;
    int deletes = 0;
    QList<bool> applied;
};

} // namespace velyn::test
