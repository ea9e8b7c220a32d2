/*
 * Tests the top-level settings document: its defaults against a stored fixture, its tolerance for
 * absent parts, its errors, and its round trip. Reading goes through Config::realFromJson, which
 * gives defaults for a null document and for null parts. Bad content inside the theme or the
 * dashboard widget list falls back to defaults, while other bad values raise an error with a path.
 * The password is the one value read but never written, so comparisons after a round trip have to
 * allow for it.
 */
#include "models/config.h"
#include "record_checks.h"

#include <QFile>

#include <gtest/gtest.h>

namespace velyn {
namespace {

using test::ReadFailure;
using Kind = JsonReadError::Kind;

Config readConfig(const char* json) {
    return Config::realFromJson(Json::parse(json));
}

// Reports every key where two documents differ (value, type or order), with its path.
void expectSameDocument(const Json& actual, const Json& expected, const std::string& path = "$") {
    if (expected.is_object() && actual.is_object()) {
        EXPECT_EQ(test::keysOf(actual), test::keysOf(expected)) << "keys of " << path;
        // Keys absent from the actual document were already reported by the key comparison above.
        // They are skipped here because a const lookup must not be made with a missing key.
        for (const auto& [key, value] : expected.items())
            if (actual.contains(key))
                expectSameDocument(actual[key], value, path + "." + key);
        return;
    }
    // Arrays of unequal length are not walked; they drop through to the final comparison, which
    // shows both in full.
    if (expected.is_array() && actual.is_array() && expected.size() == actual.size()) {
        for (std::size_t i = 0; i < expected.size(); ++i)
            expectSameDocument(actual[i], expected[i], path + "[" + std::to_string(i) + "]");
        return;
    }
    // Compares the written forms because JSON equality treats 1 and 1.0 as equal, while their
    // texts differ. Values of different kinds, such as an object against a list, also end up here.
    EXPECT_EQ(actual.dump(), expected.dump()) << "at " << path;
}

TEST(Config, DefaultDocumentMatchesTheGoldenFixture) {
    QFile file(QStringLiteral(VELYN_MODELS_FIXTURES "/default_config.json"));
    // Without the fixture the parse below would fail with a misleading error, so the test stops at
    // this point.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Json expected = parseJson(QString::fromUtf8(file.readAll()));
    const Json written = toJson(Config{});
    expectSameDocument(written, expected);
    // The walk above names the differing keys; this line compares the two documents once more as
    // whole texts, order included.
    EXPECT_EQ(dumpJson(written), dumpJson(expected));
    EXPECT_EQ(Config::realFromJson(expected), Config{});
}

TEST(Config, AbsentOrEmptyDocumentGivesEveryDefault) {
    for (const Json& document : {Json(nullptr), Json::object()}) {
        const Config config = Config::realFromJson(document);
        EXPECT_EQ(config, Config{});
        EXPECT_EQ(config.currentProfileId, std::nullopt);
        EXPECT_TRUE(config.hotKeyActions.isEmpty());
        EXPECT_EQ(config.davProps, std::nullopt);
        // A missing theme gives defaultThemeProps(), which sets a primary colour, and not a plain
        // ThemeProps{}, which has none.
        EXPECT_EQ(config.themeProps, defaultThemeProps());
        EXPECT_EQ(config.themeProps.primaryColor, 0xFFD8C0C3);
        // The stored size stays 0 by 0; size() substitutes 680 by 580 when asked, so the default
        // document does not contain the substitute.
        EXPECT_EQ(config.windowProps.storedSize(), QSizeF(0, 0));
        EXPECT_EQ(config.windowProps.size(), QSizeF(680, 580));
    }
    for (const auto& part :
         {"appSettingProps", "networkProps", "vpnProps", "proxiesStyleProps", "windowProps",
          "patchClashConfig", "themeProps", "davProps", "hotKeyActions", "currentProfileId"})
        EXPECT_EQ(Config::realFromJson(Json{{part, nullptr}}), Config{}) << part;
    test::expectEmptyObjectReadsDefault<AppSettingProps>();
    test::expectEmptyObjectReadsDefault<NetworkProps>();
    test::expectEmptyObjectReadsDefault<VpnProps>();
    test::expectEmptyObjectReadsDefault<AccessControlProps>();
    test::expectEmptyObjectReadsDefault<ThemeProps>();
    test::expectEmptyObjectReadsDefault<TextScale>();
    test::expectEmptyObjectReadsDefault<ProxiesStyleProps>();
    test::expectEmptyObjectReadsDefault<WindowProps>();
}

TEST(Config, DefaultsHaveTheirStatedShapes) {
    EXPECT_EQ(defaultBypassDomain().size(), 17);
    // These patterns begin with a star but without a dot after it. Rewriting them in the more
    // familiar "*." form would change what they match, and the entry at position 3 has no star at
    // all.
    for (int i : {0, 1, 2, 4}) {
        EXPECT_TRUE(defaultBypassDomain()[i].startsWith(QLatin1Char('*'))) << i;
        EXPECT_FALSE(defaultBypassDomain()[i].startsWith(QStringLiteral("*."))) << i;
    }
    EXPECT_FALSE(defaultBypassDomain()[3].contains(QLatin1Char('*')));
    EXPECT_EQ(defaultBypassDomain()[13], QStringLiteral("172.2*"));
    EXPECT_EQ(defaultPrimaryColors().size(), 7);
    EXPECT_EQ(ThemeProps{}.primaryColor, std::nullopt);
    // Removing the primary colour makes the two themes equal, so it is their only difference.
    EXPECT_EQ(with(defaultThemeProps(), &ThemeProps::primaryColor, std::nullopt), ThemeProps{});
}

TEST(Config, ThemePartFallsBackAsAWhole) {
    // An empty theme object differs from an absent one: it reads field by field and yields
    // ThemeProps{}, without the primary colour that an absent theme receives.
    const Config emptyTheme = readConfig(R"({"themeProps":{}})");
    EXPECT_EQ(emptyTheme.themeProps, ThemeProps{});
    EXPECT_EQ(emptyTheme.themeProps.themeMode, ThemeMode::dark);
    EXPECT_EQ(emptyTheme.themeProps.schemeVariant, SchemeVariant::content);

    const Config badMode =
        readConfig(R"({"themeProps":{"themeMode":"dim","pureBlack":true},"overrideDns":true})");
    // The unknown mode discards the whole theme, including the readable pureBlack, but overrideDns
    // outside it is still read.
    EXPECT_EQ(badMode.themeProps, defaultThemeProps());
    EXPECT_TRUE(badMode.overrideDns);
    // A single bad list element is enough to trigger the same fallback.
    EXPECT_EQ(readConfig(R"({"themeProps":{"primaryColors":[1,"2"]}})").themeProps, defaultThemeProps());
    // Neither the fraction in the colour nor the integer 1 for a floating scale counts as a fault,
    // so the theme's text scale is read as given.
    EXPECT_EQ(
        readConfig(R"({"themeProps":{"primaryColor":4292395203.9,"textScale":{"enable":true,"scale":1}}})")
            .themeProps.textScale,
        (TextScale{true, 1.0}));
}

TEST(Config, DashboardWidgets) {
    const auto widgets = [](const char* json) { return readConfig(json).appSettingProps.dashboardWidgets; };
    EXPECT_EQ(widgets(R"({"appSettingProps":{"dashboardWidgets":["memoryInfo","vpnButton"]}})"),
              (QList<DashboardWidget>{DashboardWidget::memoryInfo, DashboardWidget::vpnButton}));
    // One unknown name or null element gives up the entire list: memoryInfo is not kept alone, the
    // default list takes its place.
    EXPECT_EQ(widgets(R"({"appSettingProps":{"dashboardWidgets":["memoryInfo","clock"]}})"),
              defaultDashboardWidgets());
    EXPECT_EQ(widgets(R"({"appSettingProps":{"dashboardWidgets":["memoryInfo",null]}})"),
              defaultDashboardWidgets());
    // An empty list is a valid choice and stays empty; only null brings the defaults back.
    EXPECT_EQ(widgets(R"({"appSettingProps":{"dashboardWidgets":[]}})"), QList<DashboardWidget>{});
    EXPECT_EQ(widgets(R"({"appSettingProps":{"dashboardWidgets":null}})"), defaultDashboardWidgets());
    EXPECT_EQ(dashboardWidgetsSafeFormJson(Json(nullptr)), defaultDashboardWidgets());
    EXPECT_EQ(defaultDashboardWidgets().size(), 7);
}

TEST(Config, UnreadableDocuments) {
    // Documents that must be refused, each with the path of the first fault. They show where the
    // fallbacks end: a theme that is a text instead of an object fails, and so does a widget list
    // given as a text, though bad content inside either one is replaced by defaults. The last row
    // has an empty path because the document itself has the wrong type.
    const struct {
        const char* json;
        ReadFailure failure;
    } cases[] = {
        {R"({"appSettingProps":{"dashboardWidgets":"networkSpeed"}})",
         {Kind::WrongType, "appSettingProps.dashboardWidgets"}},
        {R"({"appSettingProps":[]})", {Kind::WrongType, "appSettingProps"}},
        {R"({"themeProps":"dark"})", {Kind::WrongType, "themeProps"}},
        {R"({"proxiesStyleProps":{"sortType":"speed"}})", {Kind::UnknownName, "proxiesStyleProps.sortType"}},
        {R"({"hotKeyActions":[{"key":4,"modifiers":["meta"]}]})",
         {Kind::MissingRequired, "hotKeyActions[0].action"}},
        {R"({"hotKeyActions":[{"action":"start","modifiers":["Meta"]}]})",
         {Kind::UnknownName, "hotKeyActions[0].modifiers[0]"}},
        {R"({"davProps":{"uri":"https://dav"}})", {Kind::MissingRequired, "davProps.user"}},
        {R"({"davProps":{"uri":"https://dav","user":"u","password":5}})",
         {Kind::WrongType, "davProps.password"}},
        {R"({"overrideDns":"true"})", {Kind::WrongType, "overrideDns"}},
        {R"({"currentProfileId":"7"})", {Kind::WrongType, "currentProfileId"}},
        {R"({"networkProps":{"routeMode":"Config"}})", {Kind::UnknownName, "networkProps.routeMode"}},
        {R"({"networkProps":{"bypassDomain":["a",1]}})", {Kind::WrongType, "networkProps.bypassDomain[1]"}},
        {R"({"vpnProps":{"accessControlProps":{"mode":"all"}}})",
         {Kind::UnknownName, "vpnProps.accessControlProps.mode"}},
        {R"({"windowProps":{"width":"800"}})", {Kind::WrongType, "windowProps.width"}},
        {R"({"patchClashConfig":{"mode":"Rule"}})", {Kind::UnknownName, "patchClashConfig.mode"}},
        {R"([])", {Kind::WrongType, ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(test::readFailure([&] { readConfig(c.json); }), c.failure) << c.json;
}

TEST(Config, WindowSize) {
    // If either dimension is zero or negative, both are replaced: 800 by 0 gives 680 by 580, not
    // 800 by 580. Only a size with two positive sides is returned as it is.
    const struct {
        double width, height;
        QSizeF expected;
    } cases[] = {{0, 500, {680, 580}}, {-10, 600, {680, 580}}, {800, 0, {680, 580}}, {800, 600, {800, 600}}};
    for (const auto& c : cases)
        EXPECT_EQ((WindowProps{c.width, c.height, std::nullopt, std::nullopt}.size()), c.expected) << c.width;
    // The stored fields keep what was read, fraction included, and a null position is accepted.
    const Config config = readConfig(R"({"windowProps":{"width":800,"height":600.5,"top":null}})");
    EXPECT_EQ(config.windowProps.width, 800.0);
    EXPECT_EQ(config.windowProps.height, 600.5);
}

TEST(Config, HotKeys) {
    // The key arrives as 4.0 and meta appears twice. The key becomes the integer 4 and the set
    // keeps the first meta, so the written form below is shorter than the input.
    const Config config =
        readConfig(R"({"hotKeyActions":[{"action":"tun","key":4.0,"modifiers":["meta","meta","shift"]}]})");
    ASSERT_EQ(config.hotKeyActions.size(), 1);
    const HotKeyAction& hotKey = config.hotKeyActions[0];
    EXPECT_EQ(hotKey.action, HotAction::tun);
    EXPECT_EQ(hotKey.key, 4);
    EXPECT_EQ(hotKey.modifiers.values(),
              (QList<KeyboardModifier>{KeyboardModifier::meta, KeyboardModifier::shift}));
    EXPECT_EQ(toJsonText(hotKey), QStringLiteral(R"({"action":"tun","key":4,"modifiers":["meta","shift"]})"));
}

TEST(Config, LargeProfileIdentifiersSurviveAndFractionsTruncate) {
    // This identifier is far above 2^53 and odd, so a double could not hold it; any step through
    // floating point would point the settings at a different profile.
    const Config config = readConfig(R"({"currentProfileId":7421806616956936193})");
    EXPECT_EQ(config.currentProfileId, 7421806616956936193);
    // Repeats the check through text, since the writer could lose digits just as the reader could.
    EXPECT_EQ(fromJsonText<Config>(toJsonText(config)).currentProfileId, 7421806616956936193);
    EXPECT_EQ(readConfig(R"({"currentProfileId":12345.99})").currentProfileId, 12345);
}

TEST(Config, WebDavPasswordIsReadButNeverWritten) {
    const Config config = readConfig(R"({"davProps":{"uri":"https://dav","user":"u","password":"s3cret!"}})");
    // The lines below dereference the optional, so an empty one has to end the test.
    ASSERT_TRUE(config.davProps);
    EXPECT_EQ(config.davProps->password, QStringLiteral("s3cret!"));
    // The file name was not in the input; backup.zip is its default, and it is written out below
    // although it was never given.
    EXPECT_EQ(config.davProps->fileName, QStringLiteral("backup.zip"));
    const QString written = toJsonText(config);
    EXPECT_FALSE(written.contains(QStringLiteral("s3cret!")));
    EXPECT_FALSE(written.contains(QStringLiteral("password")));
    // Exact texts are compared here, so a field added to the record will fail these lines until
    // someone decides whether it may be written and shown.
    EXPECT_EQ(toJsonText(*config.davProps),
              QStringLiteral(R"({"uri":"https://dav","user":"u","fileName":"backup.zip"})"));
    EXPECT_EQ(toText(*config.davProps),
              QStringLiteral("DAVProps(uri: https://dav, user: u, fileName: backup.zip)"));
    EXPECT_FALSE(toText(config).contains(QStringLiteral("s3cret!")));

    // A missing password is accepted, while a missing user is an error in the table of unreadable
    // documents.
    EXPECT_EQ(readConfig(R"({"davProps":{"uri":"https://dav","user":"u"}})").davProps->password, QString());
    // Written and readConfig back, the document is the same but for the password, which returns through the
    // credential store.
    EXPECT_EQ(fromJsonText<Config>(written),
              with(config, &Config::davProps, with(*config.davProps, &DAVProps::password, QString())));
}

TEST(Config, EveryChangedDocumentRoundTrips) {
    // Gives the document's parts values of their own, so that a field lost in writing or reading
    // shows up as a difference.
    Config config;
    config.currentProfileId = 1;
    config.overrideDns = true;
    config.hotKeyActions = {HotKeyAction{HotAction::mode, 44, {KeyboardModifier::alt}}};
    config.appSettingProps.locale = QStringLiteral("zh_Hans_CN");
    config.appSettingProps.restoreStrategy = RestoreStrategy::override;
    // The password is left empty on purpose: it is never written, so any other value would not
    // come back and the round trip would fail.
    config.davProps =
        DAVProps{QStringLiteral("https://dav"), QStringLiteral("u"), QString(), QStringLiteral("b.zip")};
    config.networkProps.routeMode = RouteMode::bypassPrivate;
    config.vpnProps.accessControlProps.acceptList = {QStringLiteral("com.app")};
    config.themeProps.themeMode = ThemeMode::system;
    config.themeProps.schemeVariant = SchemeVariant::fruitSalad;
    config.themeProps.textScale = TextScale{true, 1.25};
    config.proxiesStyleProps.cardType = ProxyCardType::min;
    // Sets one of the two optional positions and leaves the other unset, covering both forms.
    config.windowProps = WindowProps{1024.5, 700, 10, std::nullopt};
    config.patchClashConfig.mode = Mode::global;
    test::expectRoundTrip(config);
    // Guards the test itself: if the changes above had no effect, the round trip would merely
    // repeat the default case.
    EXPECT_NE(config, Config{});
}

} // namespace
} // namespace velyn
