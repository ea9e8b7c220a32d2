/*
 * Checks how the settings document is split into providers, joined again and saved. Overrides
 * built from a Config seed the pieces, configProvider reads them back as one document, and
 * setConfig writes a whole document into them. The autosave tests change single pieces and collect
 * what the debounced save hands to its callback. They run on a short real delay, so they spin
 * until a save or a marker call has happened.
 */
#include "state/preferences_autosave.h"
#include "state/settings_providers.h"
#include "support/async.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace velyn {
namespace {

using namespace std::chrono_literals;

// The saving delay, scaled down from 600 ms.
constexpr auto kDelay = 60ms;

// Its values differ from the defaults, such as port 7899 against 7890 and the light theme against
// dark, so a piece that was not seeded shows up. The DAV, hot key, VPN and proxies style pieces
// are left out on purpose for the tests of missing pieces. The primary colour is too large for a
// signed 32-bit integer.
Config storedDocument() {
    return Config::realFromJson(parseJson(QStringLiteral(R"({
        "currentProfileId": 42,
        "overrideDns": true,
        "appSettingProps": {"locale": "ru_RU", "autoRun": true, "closeConnections": false},
        "networkProps": {"systemProxy": false, "bypassDomain": ["localhost"]},
        "themeProps": {"themeMode": "light", "primaryColor": 4285887861},
        "windowProps": {"width": 900, "height": 700},
        "patchClashConfig": {"mixed-port": 7899, "mode": "global"}
    })")));
}

TEST(SettingsProviders, WithoutAStoredDocumentEachPieceHoldsItsDefault) {
    ProviderContainer container;
    const AppSettingProps app = container.read(appSettingProvider);
    EXPECT_EQ(app, AppSettingProps{});
    // Comparing with AppSettingProps{} passes whatever the defaults are, so the values themselves
    // are pinned from here on.
    EXPECT_EQ(app.locale, std::nullopt);
    EXPECT_TRUE(app.closeConnections);
    EXPECT_TRUE(app.minimizeOnExit);
    EXPECT_TRUE(app.showTrayTitle);
    EXPECT_EQ(app.dashboardWidgets.size(), 7);

    EXPECT_EQ(container.read(windowSettingProvider), WindowProps{});
    EXPECT_EQ(container.read(vpnSettingProvider), VpnProps{});
    EXPECT_EQ(container.read(networkSettingProvider).bypassDomain.size(), 17);
    EXPECT_EQ(container.read(themeSettingProvider).primaryColor, std::nullopt);
    EXPECT_EQ(container.read(themeSettingProvider).themeMode, ThemeMode::dark);
    EXPECT_EQ(container.read(currentProfileIdProvider), std::nullopt);
    EXPECT_EQ(container.read(davSettingProvider), std::nullopt);
    EXPECT_FALSE(container.read(overrideDnsProvider));
    EXPECT_TRUE(container.read(hotKeyActionsProvider).isEmpty());
    EXPECT_EQ(container.read(proxiesStyleSettingProvider), ProxiesStyleProps{});
    EXPECT_EQ(container.read(patchClashConfigProvider).mixedPort, 7890);
    EXPECT_EQ(container.read(patchClashConfigProvider).tun.device, QStringLiteral("Velyn"));
}

TEST(SettingsProviders, AStoredDocumentSeedsEveryPieceExactly) {
    const Config stored = storedDocument();
    ProviderContainer container(buildConfigOverrides(stored));

    // configProvider is put together from the pieces, so equality here covers both the seeding and
    // the joining.
    EXPECT_EQ(container.read(configProvider), stored) << "the eleven pieces join back into the same document";
    EXPECT_EQ(container.read(currentProfileIdProvider), 42);
    EXPECT_TRUE(container.read(appSettingProvider).autoRun);
    EXPECT_EQ(container.read(themeSettingProvider).themeMode, ThemeMode::light);
    EXPECT_EQ(container.read(patchClashConfigProvider).mode, Mode::global);
    EXPECT_EQ(container.read(vpnSettingProvider), VpnProps{}) << "a missing piece starts from its default";
    EXPECT_EQ(container.read(proxiesStyleSettingProvider), ProxiesStyleProps{});
}

TEST(SettingsProviders, ChangingOnlyTheThemeModeChangesOnlyTheThemeOfTheDocument) {
    ProviderContainer container(buildConfigOverrides(storedDocument()));
    // Holds copies, so both documents can be compared after the listener's references are gone. It
    // stays empty if no change is announced, hence the ASSERT before it is opened.
    std::optional<std::pair<Config, Config>> change;
    const auto subscription =
        container.listen(configProvider, [&](const Config& previous, const Config& next) {
            change = {previous, next};
        });

    container.notifier(themeSettingProvider).update([](ThemeProps theme) {
        theme.themeMode = ThemeMode::system;
        return theme;
    });
    ASSERT_TRUE(change);
    const auto& [previous, next] = *change;
    EXPECT_EQ(next.themeProps.themeMode, ThemeMode::system);
    // Putting only the new theme into the previous document must give the next one, so a change in
    // any other piece would break the equality.
    EXPECT_EQ(with(previous, &Config::themeProps, next.themeProps), next);
}

// Both ways between the stored document and one that differs in every piece: a piece that setting the
// document leaves out keeps the other document's value.
TEST(SettingsProviders, SettingADocumentSetsEveryPiece) {
    // Starts from the defaults and then fills the four pieces that storedDocument leaves out. The
    // other seven differ because storedDocument sets them, which covers all eleven.
    Config other = Config::realFromJson(Json::object());
    other.davProps = DAVProps{QStringLiteral("https://dav.example"), QStringLiteral("user"), QString(),
                              QStringLiteral("backup.zip")};
    other.hotKeyActions = {HotKeyAction{HotAction::start, 4, {}}};
    other.vpnProps.ipv6 = true;
    other.proxiesStyleProps.layout = ProxiesLayout::tight;
    const Config stored = storedDocument();
    // The way back to the stored document also tests clearing: the DAV settings must become empty
    // again and the hot key list must lose its entry.
    for (const auto& [from, to] : {std::pair{stored, other}, std::pair{other, stored}}) {
        ProviderContainer container(buildConfigOverrides(from));
        // Keeps configProvider listened to while setConfig writes the pieces, so the joined
        // document is in use during the change and not first read afterwards.
        const auto keepAlive = container.listen(configProvider, [](const Config&, const Config&) {});
        setConfig(container, to);
        EXPECT_EQ(container.read(configProvider), to);
    }
}

// The autosave is built on the container and the debouncer and its callback writes to the members
// above it, so it is declared last and destroyed before them. Nothing in the fixture changes a
// setting, so a test starts with no save pending.
class Autosave : public testing::Test {
protected:
    ProviderContainer container{buildConfigOverrides(storedDocument())};
    Debouncer debouncer;
    QList<Config> saved;
    QElapsedTimer sinceLastChange;
    // Stays at -1 until the first save, so it cannot pass for a measured time.
    qint64 savedAfter = -1;
    // Optional so that a test can destroy the autosave early, with the container and debouncer
    // still alive.
    std::optional<PreferencesAutosave> autosave{std::in_place, container,
                                                [this](const Config& config) {
                                                    saved << config;
                                                    savedAfter = sinceLastChange.elapsed();
                                                },
                                                debouncer, kDelay};

    void setAutoRun(bool on) {
        container.notifier(appSettingProvider).update([on](const AppSettingProps& props) {
            return with(props, &AppSettingProps::autoRun, on);
        });
        // Restarted after the update, so savedAfter counts from the latest call of setAutoRun and
        // not from the start of a burst.
        sinceLastChange.start();
    }

    // Runs a call of the autosave's delay on a tag of its own, armed now: once it has run, a save armed
    // before it would have run too.
    void letTheDelayPass() {
        bool passed = false;
        debouncer.call(FunctionTag::updateConfig, [&] { passed = true; }, kDelay);
        ASSERT_TRUE(test::spinUntil([&] { return passed; }, 1min));
    }
};

TEST_F(Autosave, ABurstOfChangesSavesOnceAfterTheLast) {
    // The last round has i = 9, which leaves autoRun off, as 9 is odd, and the port at 8009. A
    // save of any earlier round would carry a lower port.
    for (int i = 0; i < 10; ++i) {
        setAutoRun(i % 2 == 0);
        container.notifier(patchClashConfigProvider).update([i](const ClashConfig& config) {
            return with(config, &ClashConfig::mixedPort, qint64{8000 + i});
        });
    }
    ASSERT_TRUE(test::spinUntil([&] { return !saved.isEmpty(); }, 1min));
    // The first save is already in; this wait gives a second one time to appear before the count
    // is checked.
    letTheDelayPass();
    ASSERT_EQ(saved.size(), 1);
    // With a delay of 60 ms this accepts 55 ms or more, leaving room for a timer that fires
    // slightly early.
    EXPECT_GE(savedAfter, kDelay.count() - 5);
    EXPECT_EQ(saved[0], container.read(configProvider)) << "the document as it is at the save";
    EXPECT_EQ(saved[0].patchClashConfig.mixedPort, 8009);
    EXPECT_FALSE(saved[0].appSettingProps.autoRun);
}

TEST_F(Autosave, AnEqualValueNotifiesNobodyAndSavesNothing) {
    int heard = 0;
    const auto subscription =
        container.listen(appSettingProvider, [&](const auto&, const auto&) { ++heard; });
    // Returns the props untouched. The update still runs, but an equal value must reach neither
    // the listener nor the autosave.
    container.notifier(appSettingProvider).update([](const AppSettingProps& props) { return props; });
    setAutoRun(true); // already on in the stored document
    container.notifier(currentProfileIdProvider).setState(42);
    container.notifier(hotKeyActionsProvider).setState({}); // a new list, but the document stays equal
    letTheDelayPass();
    EXPECT_EQ(heard, 0);
    EXPECT_TRUE(saved.isEmpty());
}

TEST_F(Autosave, AnExplicitRequestSavesTheDocumentAsIs) {
    // No setting was changed, so the save can only come from this call. It is debounced too, hence
    // the wait.
    autosave->savePreferencesDebounce();
    ASSERT_TRUE(test::spinUntil([&] { return !saved.isEmpty(); }, 1min));
    EXPECT_EQ(saved[0], storedDocument());
}

TEST_F(Autosave, APendingSaveIsDroppedWithTheAutosave) {
    setAutoRun(false);
    // The stored document has autoRun on, so switching it off has armed a save. Destroying the
    // autosave must drop it, although the debouncer lives on and still runs the marker call below.
    autosave.reset();
    letTheDelayPass();
    EXPECT_TRUE(saved.isEmpty());
}

} // namespace
} // namespace velyn
