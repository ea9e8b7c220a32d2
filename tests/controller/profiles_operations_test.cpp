/*
 * Drives the profile operations through a ControllerRig whose backend serves a subscription, then
 * reads back the profile list, the current id, the stored files and the updating flag. Each test
 * first puts its list and current id in place with setProfiles, unless it starts from an empty
 * list. Failures come from a refused text or from the address /sub/gone. Effects that may follow
 * after an operation's task has ended, such as removing files or stopping the proxy, are waited
 * for with spinUntil.
 */
#include "account_rig.h"

#include "common/clock.h"
#include "support/ui_flush.h"

namespace velyn::test {
namespace {

// Builds the key by hand, for example "profile_4" for 4, so a change of its form in the program
// shows up here.
QString updatingKey(qint64 id) {
    return QStringLiteral("profile_") + QString::number(id);
}

class ProfileOperations : public ::testing::Test {
protected:
    // A good subscription is the starting point; a test that needs another text serves it over
    // this one.
    void SetUp() override { rig.serveSubscription(QString::fromUtf8(kGoodYaml)); }

    ControllerRig rig;
};

TEST_F(ProfileOperations, PutProfileMakesTheFirstProfileCurrentAndKeepsACurrentOne) {
    rig.app.profiles().putProfile(profileWith(1, QStringLiteral("One")));
    EXPECT_EQ(rig.currentId(), 1);

    rig.app.profiles().putProfile(profileWith(2, QStringLiteral("Two")));
    EXPECT_EQ(rig.currentId(), 1);
    ASSERT_EQ(rig.profiles().size(), 2);

    // The same id again replaces the entry in its place: the size stays 2 and index 1 carries the
    // new label.
    rig.app.profiles().putProfile(profileWith(2, QStringLiteral("Second")));
    ASSERT_EQ(rig.profiles().size(), 2);
    EXPECT_EQ(rig.profiles()[1].label, QStringLiteral("Second"));
}

TEST_F(ProfileOperations, UpdateDownloadsChecksAndStoresTheProfile) {
    // The empty label lets the download's name through.
    rig.setProfiles({profileWith(4, QString(), rig.subscriptionAddress())}, 4);

    await(rig.app.profiles().updateProfile(rig.profiles().first()));

    const Profile updated = rig.profiles().first();
    EXPECT_EQ(updated.label, QStringLiteral("Velyn Demo.yaml")) << "a blank label takes the download's name";
    EXPECT_TRUE(updated.lastUpdateDate);
    ASSERT_TRUE(updated.subscriptionInfo);
    EXPECT_EQ(updated.subscriptionInfo->expire, 1893456000);
    EXPECT_EQ(ControllerRig::read(rig.profileFile(4)), QByteArray(kGoodYaml));
    EXPECT_FALSE(rig.container.read(isUpdatingProvider(updatingKey(4))));
}

TEST_F(ProfileOperations, TheUpdatingFlagIsOnlyRaisedWhenAskedAndAlwaysLowered) {
    rig.setProfiles({profileWith(4, QStringLiteral("Sub"), rig.subscriptionAddress())}, 4);
    QList<bool> seen;
    // Held in a variable because the listening has to last through both updates.
    const Subscription watching =
        rig.container.listen(isUpdatingProvider(updatingKey(4)), [&](bool, bool next) { seen << next; });

    await(rig.app.profiles().updateProfile(rig.profiles().first(), true));
    // Exactly two changes, up and then down. Without the request below there must be none, not
    // even a repeated false.
    EXPECT_EQ(seen, (QList<bool>{true, false}));

    seen.clear();
    await(rig.app.profiles().updateProfile(rig.profiles().first(), false));
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_FALSE(rig.container.read(isUpdatingProvider(updatingKey(4))));
}

TEST_F(ProfileOperations, AFailedUpdateReachesTheCallerAndLowersTheFlag) {
    rig.setProfiles(
        {profileWith(4, QStringLiteral("Sub"), rig.backend.origin() + QStringLiteral("/sub/gone"))}, 4);

    EXPECT_ANY_THROW(await(rig.app.profiles().updateProfile(rig.profiles().first(), true)));

    // The flag must come down on the way out of an exception too, or the profile would look busy
    // for good.
    EXPECT_FALSE(rig.container.read(isUpdatingProvider(updatingKey(4))));
    EXPECT_FALSE(rig.profiles().first().lastUpdateDate);
}

TEST_F(ProfileOperations, ARefusedDownloadLeavesTheProfileItsFileAndNoTemporaryFile) {
    const Profile before = profileWith(4, QStringLiteral("Sub"), rig.subscriptionAddress());
    rig.setProfiles({before}, 4);
    // A file from an earlier update, which the refused one could damage.
    rig.writeProfileFile(4, kGoodYaml);
    // Unlike /sub/gone, this address still answers, so the failure comes from the check of the
    // downloaded text.
    rig.serveSubscription(QString::fromUtf8(kRefusedYaml));

    EXPECT_ANY_THROW(await(rig.app.profiles().updateProfile(before)));

    EXPECT_EQ(rig.profiles(), QList<Profile>{before});
    EXPECT_EQ(ControllerRig::read(rig.profileFile(4)), QByteArray(kGoodYaml));
    EXPECT_TRUE(rig.temporaryFiles().isEmpty()) << rig.temporaryFiles().join(", ").toStdString();
}

TEST_F(ProfileOperations, AutoUpdateTakesOnlyDueProfilesAndGoesOnAfterAFailure) {
    // One hour, in milliseconds. Against it, Fresh with 86400 seconds is not due yet, while
    // Overdue with 1800 seconds is.
    const QDateTime hourAgo = QDateTime::fromMSecsSinceEpoch(Clock::instance().nowMillis() - 3'600'000);
    // Has no update date at all, which counts as due.
    Profile due = profileWith(1, QStringLiteral("Due"), rig.subscriptionAddress());
    Profile fresh = profileWith(2, QStringLiteral("Fresh"), rig.subscriptionAddress());
    fresh.lastUpdateDate = hourAgo;
    fresh.autoUpdateDuration = std::chrono::seconds(86400);
    Profile overdue = profileWith(3, QStringLiteral("Overdue"), rig.subscriptionAddress());
    overdue.lastUpdateDate = hourAgo;
    overdue.autoUpdateDuration = std::chrono::seconds(1800);
    Profile manual = profileWith(4, QStringLiteral("Manual"), rig.subscriptionAddress());
    manual.autoUpdate = false;
    // Has no address, so there is nothing to download.
    Profile local = profileWith(5, QStringLiteral("Local"));
    Profile broken =
        profileWith(6, QStringLiteral("Broken"), rig.backend.origin() + QStringLiteral("/sub/gone"));
    // Stands after Broken in the list, so its file shows that the run went on past the failure.
    Profile afterBroken = profileWith(7, QStringLiteral("Last"), rig.subscriptionAddress());
    rig.setProfiles({due, fresh, overdue, manual, local, broken, afterBroken}, 1);
    LevelLog log;

    // Broken's failure must not come out here; it is only logged.
    await(rig.app.profiles().autoUpdateProfiles());

    // No profile has a file at the start, so a file means that the profile was updated.
    for (qint64 id : {1, 3, 7})
        EXPECT_TRUE(QFile::exists(rig.profileFile(id))) << "profile " << id << " was not updated";
    for (qint64 id : {2, 4, 5, 6})
        EXPECT_FALSE(QFile::exists(rig.profileFile(id))) << "profile " << id << " was updated";
    EXPECT_EQ(rig.profiles()[1], fresh);
    EXPECT_EQ(log.count(QStringLiteral("autoUpdateProfile(Broken) failed: "), LogLevel::error), 1);
}

TEST_F(ProfileOperations, DeletingTheOnlyProfileLeavesNoCurrentOneAndStopsTheProxy) {
    rig.setProfiles({profileWith(9, QStringLiteral("Only"))}, 9);
    rig.writeProfileFile(9, kGoodYaml);
    // Gives the deletion a providers folder to remove besides the profile's file.
    QDir().mkpath(rig.providersFolder(9));
    rig.markRunning();

    await(rig.app.profiles().deleteProfile(9));

    EXPECT_TRUE(rig.profiles().isEmpty());
    EXPECT_FALSE(rig.currentId());
    // The stop need not be done when the deletion's task ends, so it is waited for.
    EXPECT_TRUE(spinUntil([&] { return !rig.isRunning(); }));
    EXPECT_TRUE(spinUntil(
        [&] { return !QFile::exists(rig.profileFile(9)) && !QDir(rig.providersFolder(9)).exists(); }));
}

TEST_F(ProfileOperations, DeletingTheCurrentProfileMakesTheFirstRemainingOneCurrent) {
    // The current profile is the middle one, which tells the first remaining (1) from the next in
    // line (3).
    rig.setProfiles({profileWith(1, QStringLiteral("A")), profileWith(2, QStringLiteral("B")),
                     profileWith(3, QStringLiteral("C"))},
                    2);
    rig.markRunning();

    await(rig.app.profiles().deleteProfile(2));

    EXPECT_EQ(rig.currentId(), 1);
    EXPECT_EQ(rig.profiles().size(), 2);
    // A stop that must not happen can't be waited for, so a late one gets 50 ms to show itself.
    spin(std::chrono::milliseconds(50));
    EXPECT_TRUE(rig.isRunning());
}

TEST_F(ProfileOperations, DeletingAnotherProfileLeavesTheCurrentOne) {
    rig.setProfiles({profileWith(1, QStringLiteral("A")), profileWith(2, QStringLiteral("B"))}, 2);
    rig.writeProfileFile(1, kGoodYaml);
    rig.writeProfileFile(2, kGoodYaml);

    await(rig.app.profiles().deleteProfile(1));

    EXPECT_EQ(rig.currentId(), 2);
    EXPECT_EQ(rig.profiles(), QList<Profile>{profileWith(2, QStringLiteral("B"))});
    EXPECT_TRUE(spinUntil([&] { return !QFile::exists(rig.profileFile(1)); }));
    // Looked at once the other file is gone, when the clean-up has done its work.
    EXPECT_TRUE(QFile::exists(rig.profileFile(2)));
}

TEST_F(ProfileOperations, AddingFromAnAddressDownloadsStoresAndShowsTheProfilesPage) {
    await(rig.app.profiles().addProfileFormURL(rig.subscriptionAddress()));

    ASSERT_EQ(rig.profiles().size(), 1);
    // The new id is chosen by the operation, so the file and the current id are checked against
    // the one read here.
    const Profile added = rig.profiles().first();
    EXPECT_EQ(added.url, rig.subscriptionAddress());
    EXPECT_EQ(added.label, QStringLiteral("Velyn Demo.yaml"));
    EXPECT_EQ(rig.currentId(), added.id);
    EXPECT_EQ(ControllerRig::read(rig.profileFile(added.id)), QByteArray(kGoodYaml));
    EXPECT_EQ(rig.container.read(currentPageLabelProvider), PageLabel::profiles);
    EXPECT_TRUE(rig.host.dialogs.isEmpty());
}

TEST_F(ProfileOperations, AnAddressThatFailsToDownloadAddsNothingAndShowsADialog) {
    await(rig.app.profiles().addProfileFormURL(rig.backend.origin() + QStringLiteral("/sub/gone")));
    // Lets queued work run before the dialogs are counted.
    flushQueued();

    EXPECT_TRUE(rig.profiles().isEmpty());
    EXPECT_FALSE(rig.currentId());
    // ASSERT, because first() below needs an entry.
    ASSERT_EQ(rig.host.dialogs.size(), 1);
    EXPECT_EQ(rig.host.dialogs.first().options.title, QStringLiteral("Add Profile"));
    EXPECT_FALSE(rig.host.dialogs.first().message.isEmpty());
}

} // namespace
} // namespace velyn::test
