// A flip of the outbound mode to global stores two things: the mode in the settings document, and the
// current profile's group ("GLOBAL") in the database. On a full disk both writes fail: each is told, and the
// mode and the group shown are the stored ones.

#include "setup_fixture.h"

#include "state/database_providers.h"
#include "state/storage_overrides.h"
#include "storage/credential_store.h"
#include "storage/database.h"
#include "storage/preferences.h"
#include "storage/storage_rows.h"
#include "storage/temp_home.h"
#include "store_controller_ext.h"

namespace velyn::test {
namespace {

class ModeFlipStorageTest : public ControllerFixture {
protected:
    // The profiles kept in a database of their own, as the program keeps them.
    std::vector<Override> storedDataOverrides() override {
        database = std::make_unique<Database>(
            [path = dir("home") + QStringLiteral("/database.sqlite")] { return readyPath(path); });
        std::vector<Override> overrides;
        for (Override& stored : buildStorageOverrides(*database))
            if (stored.origin() != &scriptsProvider)
                overrides.push_back(std::move(stored));
        return overrides;
    }

    void SetUp() override {
        ControllerFixture::SetUp();
        preferences = std::make_unique<Preferences>(
            [path = dir("home") + QStringLiteral("/preferences.json")] { return readyPath(path); }, credentials);
        app->store().usePreferences(preferences.get());
        // Every change of the settings asks for a save, as the root view's state manager does.
        autosave = container->listen(configProvider,
                                     [this](const Config&, const Config&) { app->store().savePreferencesDebounce(); });
    }

    void TearDown() override {
        autosave.cancel();
        ControllerFixture::TearDown();
        preferences.reset();
        database.reset();
    }

    // Saves what a change asked for and waits until its outcome has been told; a save that puts the stored
    // settings back asks for one more, which the second flush runs.
    void settleWrites() {
        settle(*database);
        await(app->store().flushPendingSave(3s));
        await(app->store().flushPendingSave(3s));
        settle(*database);
    }

    Mode mode() const { return container->read(patchClashConfigProvider).mode; }
    std::optional<QString> shownGroup() const { return container->read(currentProfileProvider)->currentGroupName; }
    std::optional<QString> storedGroup() const {
        return await(database->get(database->profilesDao().all())).value(0).currentGroupName;
    }

    std::unique_ptr<Database> database;
    MemoryCredentialStore credentials;
    std::unique_ptr<Preferences> preferences;
    Subscription autosave;
};

TEST_F(ModeFlipStorageTest, OnAFullDiskBothFailedWritesAreToldAndTheStoredChoiceIsShown) {
    Profile profile;
    profile.id = kProfileId;
    profile.label = QStringLiteral("Test");
    dynamic_cast<Profiles&>(container->notifier(profilesProvider)).put(profile);
    container->notifier(currentProfileIdProvider).setState(kProfileId);
    settleWrites();
    ASSERT_EQ(mode(), Mode::rule);
    ASSERT_EQ(storedGroup(), std::nullopt);
    ASSERT_TRUE(host.notices.isEmpty());

    {
        FileSizeLimit full(16); // as a full disk
        setup().changeMode(Mode::global);
        EXPECT_EQ(mode(), Mode::global) << "shown at once";
        settleWrites();
    }
    // One notice for the profile's write, one for the settings document's.
    EXPECT_EQ(host.notices, QStringList(2, appLocalizations().settingsSaveFailed()));
    EXPECT_EQ(mode(), Mode::rule);
    EXPECT_EQ(shownGroup(), std::nullopt);
    EXPECT_EQ(storedGroup(), std::nullopt);

    // With room again the flip is stored.
    setup().changeMode(Mode::global);
    settleWrites();
    EXPECT_EQ(mode(), Mode::global);
    EXPECT_EQ(storedGroup(), QStringLiteral("GLOBAL"));
    EXPECT_EQ(host.notices.size(), 2);
}

} // namespace
} // namespace velyn::test
