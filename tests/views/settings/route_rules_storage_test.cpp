// The route rules of every profile as the controller stores them: in the database, across a restart, and
// into the configuration's added rules.

#include "controller/empty_storage.h"
#include "support/async.h"

#include "app_controller.h"
#include "profiles_controller_ext.h"
#include "state/derived_providers.h"
#include "state/profile_inputs.h"
#include "state/settings_providers.h"
#include "state/storage_overrides.h"
#include "storage/database.h"
#include "system_controller_ext.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velyn::test {
namespace {

QCoro::Task<QString> pathOf(QString path) {
    co_return path;
}

// One start of the program over the database folder: the database, the state container over it and the
// controller attached to it.
struct ProgramRun {
    explicit ProgramRun(const QString& path)
        : db([path] { return pathOf(path); })
        , container(buildStorageOverrides(db)) {
        markScriptsLoaded(container);
        app.attachWithoutInit(container);
    }
    QStringList rules() { return await(app.profiles().globalRules()); }
    QStringList rulesOf(qint64 profileId) {
        QStringList values;
        for (const Rule& rule : await(db.get(db.rulesDao().allAddedRules(profileId))))
            values << rule.value;
        return values;
    }

    Database db;
    ProviderContainer container;
    AppController app;
};

class RouteRulesStorageTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("database.sqlite"));
};

TEST_F(RouteRulesStorageTest, StoredRulesSurviveARestartInTheirOrder) {
    const QStringList rules{QStringLiteral("DOMAIN-SUFFIX,example.com,GLOBAL"),
                            QStringLiteral("IP-CIDR,10.0.0.0/8,DIRECT,no-resolve"),
                            QStringLiteral("DOMAIN-SUFFIX,ads.example.net,REJECT")};
    {
        ProgramRun run(path);
        EXPECT_TRUE(run.rules().isEmpty());
        await(run.app.profiles().setGlobalRules(rules));
        EXPECT_EQ(run.rules(), rules);
        // Reordered and shortened: the new order is the stored one.
        await(run.app.profiles().setGlobalRules({rules[2], rules[0]}));
        EXPECT_EQ(run.rules(), (QStringList{rules[2], rules[0]}));
    }
    ProgramRun restarted(path);
    EXPECT_EQ(restarted.rules(), (QStringList{rules[2], rules[0]}));
}

TEST_F(RouteRulesStorageTest, AMalformedRuleFailsAndChangesNothingStored) {
    ProgramRun run(path);
    await(run.app.profiles().setGlobalRules({QStringLiteral("DOMAIN-SUFFIX,kept.example,DIRECT")}));
    for (const char* bad : {"", "example.com", "NOT-A-TYPE,example.com,DIRECT", "DOMAIN-SUFFIX,,DIRECT",
                            "DOMAIN-SUFFIX,example.com,", "DOMAIN,a\nMATCH,REJECT"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(await(run.app.profiles().setGlobalRules(
                         {QStringLiteral("DOMAIN-SUFFIX,new.example,GLOBAL"), QString::fromLatin1(bad)})),
                     RuleFormatError);
    }
    ProgramRun restarted(path);
    EXPECT_EQ(restarted.rules(), QStringList{QStringLiteral("DOMAIN-SUFFIX,kept.example,DIRECT")});
}

TEST_F(RouteRulesStorageTest, TheRulesReachEveryProfilesConfigurationAndLeaveAProfilesOwnRules) {
    ProgramRun run(path);
    // A rule added to profile 7 alone, as older data brings it.
    await(run.db.restore({}, {}, {Rule{42, QStringLiteral("DOMAIN,own.example,DIRECT"), std::nullopt}},
                         {ProfileRuleLink{7, 42, RuleScene::added, std::nullopt}}));
    run.container.notifier(currentProfileIdProvider).setState(7);
    std::optional<SetupState> setup;
    Subscription watch = run.container.watch(currentSetupStateProvider,
                                             [&](const std::optional<SetupState>& next) { setup = next; });

    ASSERT_TRUE(spinUntil([&] { return setup && setup->addedRules.size() == 1; }));
    const std::optional<SetupState> before = setup;

    await(run.app.profiles().setGlobalRules({QStringLiteral("DOMAIN-SUFFIX,example.com,GLOBAL")}));
    EXPECT_EQ(run.rulesOf(7), (QStringList{QStringLiteral("DOMAIN-SUFFIX,example.com,GLOBAL"),
                                           QStringLiteral("DOMAIN,own.example,DIRECT")}));
    EXPECT_EQ(run.rulesOf(8), QStringList{QStringLiteral("DOMAIN-SUFFIX,example.com,GLOBAL")});
    // The setup state the next apply compares follows the database: the added rules changed, so the
    // debounced apply that the save asked for writes them to the core.
    ASSERT_TRUE(spinUntil([&] { return setup && setup->addedRules.size() == 2; }));
    EXPECT_EQ(setup->addedRules.first().value, QStringLiteral("DOMAIN-SUFFIX,example.com,GLOBAL"));
    EXPECT_TRUE(setup->needSetup(before));
}

TEST(SettingsOperations, TheControllerChangesOneSettingAndKeepsTheRest) {
    ProviderContainer container(emptyStorageOverrides());
    AppController app;
    app.attachWithoutInit(container);
    container.notifier(appSettingProvider).update([](AppSettingProps p) {
        p.locale = QStringLiteral("zh");
        p.developerMode = true;
        return p;
    });
    const AppSettingProps before = container.read(appSettingProvider);
    app.system().changeAppSetting([](AppSettingProps p) {
        p.autoLaunch = true;
        return p;
    });
    EXPECT_EQ(container.read(appSettingProvider), with(before, &AppSettingProps::autoLaunch, true));

    const ThemeProps theme = container.read(themeSettingProvider);
    app.system().changeThemeMode(ThemeMode::light);
    EXPECT_EQ(container.read(themeSettingProvider), with(theme, &ThemeProps::themeMode, ThemeMode::light));

    // The text scale stays within what the theme can show.
    app.system().changeTextScale(TextScale{true, 3.0});
    EXPECT_EQ(container.read(themeSettingProvider).textScale, (TextScale{true, 1.4}));
    EXPECT_EQ(container.read(themeSettingProvider).themeMode, ThemeMode::light);

    // One combination per action: a second one for the same action is dropped.
    HotKeyAction first;
    first.action = HotAction::start;
    first.key = 0x04;
    first.modifiers = {KeyboardModifier::control};
    HotKeyAction second = first;
    second.key = 0x05;
    app.system().changeHotKeyActions({first, second});
    EXPECT_EQ(container.read(hotKeyActionsProvider), QList<HotKeyAction>{first});
}

} // namespace
} // namespace velyn::test
