/*
 * Changes source providers such as groups, profiles, settings and run time, then checks what the
 * providers derived from them yield and when they tell their listeners. A source change that
 * leaves the derived value equal must count as nothing in HeardDerived, which is why listeners are
 * set up after the seeding they should not count. DerivedProviders supplies a container with the
 * app state and a default config. SetupStateProviders adds profiles, a script and one profile's
 * rules, so a loaded setup state and one still loading can be compared.
 */
#include "state/app_state_providers.h"
#include "state/derived_providers.h"
#include "state/profile_inputs.h"
#include "state/settings_providers.h"
#include "support/async.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velyn {
namespace {

using namespace std::chrono_literals;

// Counts the changes a derived provider tells, so a recomputation that ends in an equal value
// leaves the count alone. The callback captures this, which means the object must not be copied or
// moved after it is built.
template <typename P> struct HeardDerived {
    int count = 0;
    Subscription subscription;
    HeardDerived(ProviderContainer& container, const P& provider)
        : subscription(container.listen(provider, [this](const auto&, const auto&) { ++count; })) {}
};

// Hands the current state to transform and stores what comes back, so a test can alter one field
// and keep the others.
template <typename P, typename F> void change(ProviderContainer& container, const P& provider, F transform) {
    container.notifier(provider).update(transform);
}

// The selection goes into two places, the group's own now and the third field of the Tokyo member,
// so a new selection changes both. With the default argument both hold an empty string, which is
// not the same as Osaka's none.
Group group(const QString& name, std::optional<bool> hidden, const QString& now = {}) {
    Group g;
    g.name = name;
    g.hidden = hidden;
    g.now = now;
    g.all = {Proxy{QStringLiteral("Tokyo"), QStringLiteral("Vmess"), now},
             Proxy{QStringLiteral("Osaka"), QStringLiteral("Trojan"), std::nullopt}};
    return g;
}

QList<QString> names(const GroupsState& state) {
    QList<QString> result;
    for (const Group& g : state.value)
        result << g.name;
    return result;
}

Profile profile(qint64 id, OrderedMap<QString, QString> selectedMap = {}) {
    Profile p;
    p.id = id;
    p.label = QStringLiteral("Profile %1").arg(id);
    p.selectedMap = std::move(selectedMap);
    return p;
}

class DerivedProviders : public testing::Test {
protected:
    // The app state and config overrides are joined into one list because the container takes them
    // when it is built. The lambda runs at once and lets that be done in a member initializer.
    ProviderContainer container{[] {
        std::vector<Override> overrides = buildAppStateOverrides(AppState::initial(Brightness::dark, 14));
        std::ranges::move(buildConfigOverrides(Config{}), std::back_inserter(overrides));
        return overrides;
    }()};

    // The height stays at 500, so the width is what varies between cases.
    void setWidth(double width) { container.notifier(viewSizeProvider).setState(QSizeF(width, 500)); }
    void setMode(Mode mode) {
        change(container, patchClashConfigProvider,
               [mode](const ClashConfig& config) { return with(config, &ClashConfig::mode, mode); });
    }
};

TEST_F(DerivedProviders, ViewModeFollowsTheWidthThresholds) {
    // The upper limits belong to the narrower mode: 600 is still mobile and 840 still laptop,
    // while 600.5 and 841 are past them. NaN compares false with any limit, so it ends up in the
    // last mode, desktop.
    const struct {
        double width;
        ViewMode mode;
    } cases[] = {
        {0, ViewMode::mobile},     {600, ViewMode::mobile},
        {600.5, ViewMode::laptop}, {840, ViewMode::laptop},
        {841, ViewMode::desktop},  {std::numeric_limits<double>::quiet_NaN(), ViewMode::desktop},
    };
    for (const auto& c : cases) {
        setWidth(c.width);
        EXPECT_EQ(container.read(viewModeProvider), c.mode) << c.width;
        EXPECT_EQ(container.read(isMobileViewProvider), c.mode == ViewMode::mobile) << c.width;
    }
}

TEST_F(DerivedProviders, OverlayTopOffsetClearsTheHeaderInTheMobileViewOfNewerSystems) {
    // The larger offset needs both conditions. Version 11 at width 500 gives 84, but version 10 at
    // the same width gives 56, and so does version 14 at 700, where the view is laptop.
    const struct {
        qint64 version;
        double width;
        double offset;
    } cases[] = {{11, 500, 84}, {10, 500, 56}, {14, 700, 56}};
    for (const auto& c : cases) {
        container.notifier(versionProvider).setState(c.version);
        setWidth(c.width);
        EXPECT_EQ(container.read(overlayTopOffsetProvider), c.offset) << c.version << " " << c.width;
    }
}

TEST_F(DerivedProviders, DashboardStateTakesTheContentWidthBesideTheSide) {
    // The content gets what the side leaves of the view: 900 - 200 = 700.
    setWidth(900);
    container.notifier(sideWidthProvider).setState(200);
    const DashboardState state = container.read(dashboardStateProvider);
    EXPECT_EQ(state.contentWidth, 700);
    EXPECT_EQ(state.dashboardWidgets, AppSettingProps{}.dashboardWidgets);
}

TEST_F(DerivedProviders, GroupsFollowTheOutboundMode) {
    container.notifier(groupsProvider)
        .setState({group(QStringLiteral("GLOBAL"), false), group(QStringLiteral("Proxy"), false),
                   group(QStringLiteral("Hidden"), true), group(QStringLiteral("Unflagged"), std::nullopt)});

    // In the default mode a group is listed when its hidden flag is explicitly false. "Unflagged"
    // has none and is left out like "Hidden", and GLOBAL is left out despite its false.
    EXPECT_EQ(names(container.read(currentGroupsStateProvider)), QList<QString>{QStringLiteral("Proxy")});
    setMode(Mode::global);
    // Global mode lists GLOBAL and drops the hidden check, keeping the groups in their stored
    // order; direct mode, below, lists none.
    EXPECT_EQ(names(container.read(currentGroupsStateProvider)),
              (QList<QString>{QStringLiteral("GLOBAL"), QStringLiteral("Proxy"), QStringLiteral("Hidden"),
                              QStringLiteral("Unflagged")}));
    setMode(Mode::direct);
    EXPECT_TRUE(container.read(currentGroupsStateProvider).value.isEmpty());
}

TEST_F(DerivedProviders, ASelectionAloneReachesTheTrayOnlyThroughTheProfile) {
    container.notifier(groupsProvider)
        .setState({group(QStringLiteral("Proxy"), false, QStringLiteral("Tokyo"))});
    container.notifier(profilesProvider).setState({profile(1)});
    container.notifier(currentProfileIdProvider).setState(1);
    // The three listeners start once the group and the profile are in place, so the counts cover
    // the later changes alone.
    HeardDerived groups(container, currentGroupsStateProvider);
    HeardDerived tray(container, trayStateProvider);
    HeardDerived selections(container, selectedMapProvider);

    // The source groups do change here, from Tokyo to Osaka. The derived groups leave the
    // selection out, so the old and new values are equal and neither they nor the tray are told.
    container.notifier(groupsProvider)
        .setState({group(QStringLiteral("Proxy"), false, QStringLiteral("Osaka"))});
    EXPECT_EQ(groups.count, 0);
    EXPECT_EQ(tray.count, 0);
    EXPECT_TRUE(container.read(currentGroupsStateProvider).value[0].now->isEmpty()) << "carries no selection";

    // The tray takes its selection from the current profile's map, so this is the step that
    // reaches it.
    container.notifier(profilesProvider)
        .setState({profile(1, {{QStringLiteral("Proxy"), QStringLiteral("Osaka")}})});
    EXPECT_EQ(selections.count, 1);
    EXPECT_EQ(tray.count, 1);
    EXPECT_EQ(container.read(trayStateProvider).selectedMap.value(QStringLiteral("Proxy")),
              QStringLiteral("Osaka"));

    // The profile list changes again, but the map of profile 1, the current one, is equal to what
    // it was, so the count stays at 1.
    container.notifier(profilesProvider)
        .setState({profile(1, {{QStringLiteral("Proxy"), QStringLiteral("Osaka")}}), profile(2)});
    EXPECT_EQ(tray.count, 1) << "another profile changes nothing here";
}

TEST_F(DerivedProviders, UpdateParamsChangeOnlyWithTheirTenFields) {
    HeardDerived heard(container, updateParamsProvider);
    change(container, patchClashConfigProvider,
           [](const ClashConfig& c) { return with(c, &ClashConfig::keepAliveInterval, qint64{60}); });
    // The config is taken by value and changed as a copy because enable lies inside dns, where the
    // member pointer that with() takes cannot reach.
    change(container, patchClashConfigProvider, [](ClashConfig c) {
        c.dns.enable = false;
        return c;
    });
    // Two config changes have been published by now. Neither the keep-alive interval nor the DNS
    // settings belong to the update parameters, so nothing is heard until the port changes.
    EXPECT_EQ(heard.count, 0);

    change(container, patchClashConfigProvider,
           [](const ClashConfig& c) { return with(c, &ClashConfig::mixedPort, qint64{7891}); });
    EXPECT_EQ(heard.count, 1);
    const UpdateParams params = container.read(updateParamsProvider);
    EXPECT_EQ(params.mixedPort, 7891);
    EXPECT_TRUE(params.tun.autoRoute) << "TUN as the core is to run it";
}

TEST_F(DerivedProviders, RunStateDrivesTheProxyAndTheSystemDns) {
    container.notifier(realTunEnableProvider).setState(true);
    // Holding a watch keeps the DNS state in use across the steps, so the TUN flag it depends on
    // is not released and reset in between.
    const auto dnsState = container.watch(autoSetSystemDnsStateProvider, [](const auto&) {});
    EXPECT_EQ(container.read(autoSetSystemDnsStateProvider), (VM2<bool, bool>{false, true}))
        << "not while stopped, even with TUN in force";
    EXPECT_FALSE(container.read(proxyStateProvider).isStart);

    // A run time of 0 already counts as started: what matters is that there is a value, and none
    // means stopped.
    container.notifier(runTimeProvider).setState(0);
    EXPECT_TRUE(container.read(isStartProvider));
    EXPECT_EQ(container.read(autoSetSystemDnsStateProvider), (VM2<bool, bool>{true, true}));
    const ProxyState proxy = container.read(proxyStateProvider);
    EXPECT_TRUE(proxy.isStart);
    EXPECT_TRUE(proxy.systemProxy);
    EXPECT_EQ(proxy.port, 7890);
    EXPECT_EQ(proxy.bassDomain, NetworkProps{}.bypassDomain);

    HeardDerived heard(container, proxyStateProvider);
    // The run time goes from 0 to 1000 but the answer to whether it runs does not change, so the
    // proxy state stays equal and its listener is not told at each tick.
    container.notifier(runTimeProvider).setState(1000); // still running
    EXPECT_EQ(heard.count, 0);
}

TEST_F(DerivedProviders, TrayTitleShowsTheNewestSample) {
    // Without samples the title falls back to zero traffic.
    EXPECT_EQ(container.read(trayTitleStateProvider), (TrayTitleState{Traffic{}, true}));
    HeardDerived heard(container, trayTitleStateProvider);
    // The second sample makes the list longer and so changes the source, yet the newest entry is
    // the same, and that is what the title is built from.
    container.notifier(trafficsProvider).addTraffic(Traffic{1, 2});
    container.notifier(trafficsProvider).addTraffic(Traffic{1, 2});
    EXPECT_EQ(heard.count, 1) << "an equal newest sample changes nothing";
    EXPECT_EQ(container.read(trayTitleStateProvider).traffic, (Traffic{1, 2}));
}

TEST_F(DerivedProviders, TestAddressFallsBackToTheSettingTrimmed) {
    change(container, appSettingProvider, [](const AppSettingProps& props) {
        return with(props, &AppSettingProps::testUrl, QStringLiteral("  https://check.example/204 "));
    });
    // A blank argument counts as missing, just like none below, so the setting is used with its
    // outer blanks cut. A non-blank argument wins over the setting and is trimmed the same way.
    EXPECT_EQ(container.read(realTestUrlProvider(QStringLiteral("  "))),
              QStringLiteral("https://check.example/204"));
    EXPECT_EQ(container.read(realTestUrlProvider(std::nullopt)), QStringLiteral("https://check.example/204"));
    EXPECT_EQ(container.read(realTestUrlProvider(QStringLiteral(" https://group.example "))),
              QStringLiteral("https://group.example"));

    change(container, appSettingProvider, [](const AppSettingProps& props) {
        return with(props, &AppSettingProps::testUrl, QStringLiteral(" "));
    });
    // With both the argument and the setting blank the result is an empty string; no default
    // address steps in.
    EXPECT_EQ(container.read(realTestUrlProvider(QStringLiteral("  "))), QString());
}

TEST_F(DerivedProviders, SelectedProxyNameOfAGroup) {
    Group proxy = group(QStringLiteral("Proxy"), false);
    // A third member is needed because the fallback at the end of this test passes over the first
    // two, leaving Seoul as the one it can find.
    proxy.all << Proxy{QStringLiteral("Seoul"), QStringLiteral("Vmess"), std::nullopt};
    container.notifier(groupsProvider).setState({proxy});
    container.notifier(profilesProvider)
        .setState({profile(1, {{QStringLiteral("Proxy"), QStringLiteral("Seoul")}})});
    container.notifier(currentProfileIdProvider).setState(1);

    EXPECT_EQ(container.read(getProxyNameProvider(QStringLiteral("Proxy"))), QStringLiteral("Seoul"));
    EXPECT_EQ(container.read(getSelectedProxyNameProvider(QStringLiteral("Proxy"))), QStringLiteral("Seoul"));
    // An unknown group name yields none and is not an error.
    EXPECT_EQ(container.read(getSelectedProxyNameProvider(QStringLiteral("Missing"))), std::nullopt);

    // Without a current profile there is no stored selection to read. The first provider reports
    // just what is stored and so yields none, while the second goes on to look among the group's
    // members.
    container.notifier(currentProfileIdProvider).setState(std::nullopt);
    EXPECT_EQ(container.read(getProxyNameProvider(QStringLiteral("Proxy"))), std::nullopt);
    EXPECT_EQ(container.read(getSelectedProxyNameProvider(QStringLiteral("Proxy"))), QStringLiteral("Seoul"))
        << "nothing stored: the first two members never count as selected";
}

TEST_F(DerivedProviders, TriggersOfTheManagers) {
    // The first two values follow the init flag and the counter, so raising either gives a new
    // value to listen to. The third stays true throughout.
    EXPECT_EQ(container.read(checkIpProvider), (VM3<bool, qint64, bool>{false, 0, true}));
    container.notifier(initProvider).setState(true);
    container.notifier(checkIpNumProvider).add();
    EXPECT_EQ(container.read(checkIpProvider), (VM3<bool, qint64, bool>{true, 1, true}));

    // The first value tells whether the proxies page is showing, false here because the start page
    // is the dashboard. The second follows the sort counter, so raising it changes the value even
    // while the page stays the same.
    EXPECT_EQ(container.read(needUpdateGroupsProvider),
              (VM3<bool, qint64, ProxiesSortType>{false, 0, ProxiesSortType::none}));
    container.notifier(currentPageLabelProvider).setState(PageLabel::proxies);
    container.notifier(sortNumProvider).add();
    EXPECT_EQ(container.read(needUpdateGroupsProvider),
              (VM3<bool, qint64, ProxiesSortType>{true, 1, ProxiesSortType::none}));
}

// ---- Setup state -----------------------------------------------------------------------------------------

class SetupStateProviders : public DerivedProviders {
protected:
    // Profile 1 gets all it needs: a script id of 9 that matches the script below, and its rules.
    // Profile 2 has no script and its rules are left unset, so its setup state keeps loading until
    // a test supplies them.
    SetupStateProviders() {
        Profile withScript = profile(1);
        withScript.scriptId = 9;
        container.notifier(profilesProvider).setState({withScript, profile(2)});
        container.notifier(scriptsProvider).setState(AsyncValue<QList<Script>>::data({script}));
        container.notifier(addedRuleStreamProvider(1)).setState(AsyncValue<QList<Rule>>::data({rule}));
    }

    // Written below the constructor but set before its body runs, so the seeding there can already
    // use both.
    const Script script{9, QStringLiteral("rewrite"), QDateTime()};
    const Rule rule{5, QStringLiteral("DOMAIN,example.com,DIRECT"), std::nullopt};
};

TEST_F(SetupStateProviders, WithoutAProfileItHoldsOnlyTheSettings) {
    // With no profile there are no rules to wait for, and the script list is already loaded, so
    // the value can be read at once without awaiting.
    const AsyncValue<SetupState> state = container.read(setupStateProvider(std::nullopt));
    ASSERT_TRUE(state.hasValue());
    EXPECT_EQ(*state.value, (SetupState{.dns = ClashConfig{}.dns}));
}

TEST_F(SetupStateProviders, ItGathersTheProfileItsScriptItsRulesAndTheDnsSettings) {
    const SetupState state = test::await(loadedValue(container, setupStateProvider(1)));
    EXPECT_EQ(state.profileId, 1);
    EXPECT_EQ(state.script, script);
    EXPECT_EQ(state.addedRules, QList<Rule>{rule});
    EXPECT_EQ(state.overwriteType, OverwriteType::standard);
}

TEST_F(SetupStateProviders, ItChangesOnlyWithItsInputs) {
    const auto member = setupStateProvider(1);
    // Profile 1's inputs come from the fixture before listening starts, so the count begins at 0
    // and each change below can be followed by its own number.
    HeardDerived heard(container, member);

    // Unrelated changes.
    change(container, appSettingProvider,
           [](const AppSettingProps& p) { return with(p, &AppSettingProps::autoRun, true); });
    change(container, patchClashConfigProvider,
           [](const ClashConfig& c) { return with(c, &ClashConfig::mixedPort, qint64{7000}); });
    // The rules are stored per profile id, so those of profile 2 do not reach the state of profile
    // 1.
    container.notifier(addedRuleStreamProvider(2)).setState(AsyncValue<QList<Rule>>::data({rule}));
    // This publishes a new profile list in which profile 1 is untouched, which must not count as a
    // change of its setup state.
    container.notifier(profilesProvider).update([](QList<Profile> profiles) {
        profiles[1].label = QStringLiteral("renamed");
        return profiles;
    });
    EXPECT_EQ(heard.count, 0);

    // Each input in turn.
    container.notifier(overrideDnsProvider).setState(true);
    EXPECT_EQ(heard.count, 1);
    // Unlike the port changed earlier, a field inside dns is an input, so this config change is
    // heard.
    change(container, patchClashConfigProvider, [](ClashConfig c) {
        c.dns.ipv6 = true;
        return c;
    });
    EXPECT_EQ(heard.count, 2);
    // Going from one rule to an empty list is a change like any other.
    container.notifier(addedRuleStreamProvider(1)).setState(AsyncValue<QList<Rule>>::data({}));
    EXPECT_EQ(heard.count, 3);
    // The id stays 9 and the label alone differs, so the script is compared by its content and not
    // just by its id.
    container.notifier(scriptsProvider)
        .setState(AsyncValue<QList<Script>>::data({with(script, &Script::label, QStringLiteral("renamed"))}));
    EXPECT_EQ(heard.count, 4);
    // The date is carried in the setup state as milliseconds since the epoch, so an updated
    // profile is noticed even when its other fields are the same.
    container.notifier(profilesProvider).update([](QList<Profile> profiles) {
        profiles[0].lastUpdateDate = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
        return profiles;
    });
    EXPECT_EQ(heard.count, 5);
    EXPECT_EQ(container.read(member).value->profileLastUpdateDate, 1'700'000'000'000);
}

TEST_F(SetupStateProviders, TheCurrentStateKeepsTheLastLoadedWhileTheNextLoads) {
    // Takes back the scripts the fixture loaded, so the watch below starts with nothing loaded.
    // Even the state without a profile waits for the script list.
    container.notifier(scriptsProvider).setState(AsyncValue<QList<Script>>::loading());
    // The watch keeps the provider in use from step to step; the last loaded state it holds on to
    // would be lost if it were built anew.
    const auto watching = container.watch(currentSetupStateProvider, [](const auto&) {});
    EXPECT_EQ(container.read(currentSetupStateProvider), std::nullopt) << "nothing loaded yet";

    container.notifier(scriptsProvider).setState(AsyncValue<QList<Script>>::data({script}));
    ASSERT_TRUE(container.read(currentSetupStateProvider));
    // Two kinds of none meet here: the current state now exists, and it is the profile id inside
    // it that is none.
    EXPECT_EQ(container.read(currentSetupStateProvider)->profileId, std::nullopt) << "no current profile";

    container.notifier(currentProfileIdProvider).setState(1);
    ASSERT_TRUE(container.read(currentSetupStateProvider));
    EXPECT_EQ(container.read(currentSetupStateProvider)->profileId, 1);

    container.notifier(currentProfileIdProvider).setState(2); // its rules have not loaded yet
    EXPECT_TRUE(container.read(setupStateProvider(2)).isLoading());
    // The setup state of profile 2 is loading, so the current one still shows profile 1 and no gap
    // appears during the switch.
    EXPECT_EQ(container.read(currentSetupStateProvider)->profileId, 1);

    // An empty list counts as loaded, so profile 2 now has what it was waiting for and takes over.
    container.notifier(addedRuleStreamProvider(2)).setState(AsyncValue<QList<Rule>>::data({}));
    EXPECT_EQ(container.read(currentSetupStateProvider)->profileId, 2);
}

// A failed rule stream makes the whole setup state fail, and loadedValue rethrows that error to
// its caller and does not wait on for a value.
TEST_F(SetupStateProviders, ALoadFailureReachesWhoeverWaits) {
    container.notifier(addedRuleStreamProvider(2))
        .setState(
            AsyncValue<QList<Rule>>::failure(std::make_exception_ptr(std::runtime_error("disk I/O error"))));
    EXPECT_THROW(test::await(loadedValue(container, setupStateProvider(2))), std::runtime_error);
}

} // namespace
} // namespace velyn
