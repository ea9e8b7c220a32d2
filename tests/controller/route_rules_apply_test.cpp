// The route rules of every profile, from the controller's store to the core: stored in the database, they
// become the configuration's first rules at the next (debounced) apply, and the stand-in core is set up
// with them.

#include "setup_fixture.h"

#include "profiles_controller_ext.h"
#include "state/storage_overrides.h"
#include "storage/database.h"

namespace velyn::test {
namespace {

QCoro::Task<QString> pathOf(QString path) {
    co_return path;
}

class RouteRulesApplyTest : public ControllerFixture {
protected:
    // The rules kept in a database of their own, as the program keeps them; the profile list stays in
    // memory, where the fixture sets it.
    std::vector<Override> storedDataOverrides() override {
        database = std::make_unique<Database>(
            [path = dir("home") + QStringLiteral("/database.sqlite")] { return pathOf(path); });
        std::vector<Override> overrides;
        for (Override& stored : buildStorageOverrides(*database))
            if (stored.origin() != &profilesProvider && stored.origin() != &scriptsProvider)
                overrides.push_back(std::move(stored));
        return overrides;
    }

    void TearDown() override {
        ControllerFixture::TearDown();
        database.reset();
    }

    std::unique_ptr<Database> database;
};

TEST_F(RouteRulesApplyTest, StoredRulesReachTheCoreAheadOfTheProfilesOwn) {
    addProfile(profileText(mixedPort));
    // The rules are read from the database first: the setup state waits for them.
    std::optional<SetupState> state;
    Subscription watch =
        container->watch(currentSetupStateProvider, [&](const std::optional<SetupState>& next) { state = next; });
    ASSERT_TRUE(spinUntil([&] { return state.has_value(); }));
    await(setup().applyProfile(true));
    ASSERT_EQ(count(QStringLiteral("setupConfig")), 1);
    EXPECT_FALSE(configText().contains(QStringLiteral("velyn-rule.example")));

    await(app->profiles().setGlobalRules({QStringLiteral("DOMAIN-SUFFIX,velyn-rule.example,DIRECT"),
                                          QStringLiteral("IP-CIDR,203.0.113.0/24,REJECT,no-resolve")}));
    // No apply asked for by hand: the save's own debounced apply sets the core up again.
    ASSERT_TRUE(spinUntil([&] { return count(QStringLiteral("setupConfig")) == 2; }, 5s));
    const QString text = configText();
    const qsizetype added = text.indexOf(QStringLiteral("DOMAIN-SUFFIX,velyn-rule.example,DIRECT"));
    const qsizetype second = text.indexOf(QStringLiteral("IP-CIDR,203.0.113.0/24,REJECT,no-resolve"));
    const qsizetype own = text.indexOf(QStringLiteral("MATCH,DIRECT"));
    ASSERT_GE(added, 0) << text.toStdString();
    EXPECT_LT(added, second);
    EXPECT_LT(second, own);
}

} // namespace
} // namespace velyn::test
