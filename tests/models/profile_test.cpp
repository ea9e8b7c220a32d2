/*
 * Covers stored profiles and what surrounds them: subscription data from a header, the JSON form,
 * rule link keys, lookup by identifier, and adding a profile to a list. Most checks are tables
 * whose rows pair an input with its expected value or reader failure. The helper called profile
 * builds small profiles, and labels flattens a list into one string so that order, identifiers and
 * labels are compared together.
 */
#include "models/profile.h"
#include "record_checks.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

using test::ReadFailure;
using Kind = JsonReadError::Kind;

TEST(SubscriptionInfos, FromHeader) {
    // Expiry values that cannot be read give 0 instead of an error, including a second equals sign
    // and a number too large for 64 bits. Spaces around keys and values are ignored. When the key
    // is repeated the last one wins even if it is unreadable, so "expire=5; expire=soon" gives 0
    // and not 5.
    const struct {
        std::optional<QString> header;
        qint64 expire;
    } cases[] = {
        {std::nullopt, 0},
        {QStringLiteral("upload=1; download=2; total=3; expire=99"), 99},
        {QStringLiteral("upload=1; download=2; total=3"), 0},
        {QStringLiteral("expire="), 0},
        {QStringLiteral("expire=1=2"), 0},
        {QStringLiteral("expire=5; expire=7"), 7},
        {QStringLiteral("expire=5; expire=soon"), 0},
        {QStringLiteral(" expire = 1767225600 ;upload=9"), 1767225600},
        {QStringLiteral("expire=99999999999999999999"), 0},
        {QString(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SubscriptionInfo::formHString(c.header), (SubscriptionInfo{0, 0, 0, c.expire}))
            << c.header.value_or(QStringLiteral("(none)")).toStdString();
}

TEST(SubscriptionInfos, Json) {
    test::expectEmptyObjectReadsDefault<SubscriptionInfo>();
    // Counters are truncated (1.9 gives 1) and null counts as 0. The total, 2^53 + 1, must not
    // pass through a double.
    EXPECT_EQ(
        fromJson<SubscriptionInfo>(Json::parse(R"({"upload":1.9,"download":null,"total":9007199254740993})")),
        (SubscriptionInfo{1, 0, 9007199254740993, 0}));
    EXPECT_EQ(toJsonText(SubscriptionInfo{0, 0, 0, 99}),
              QStringLiteral(R"({"upload":0,"download":0,"total":0,"expire":99})"));
    EXPECT_EQ(toText(SubscriptionInfo{0, 0, 0, 99}),
              QStringLiteral("SubscriptionInfo(upload: 0, download: 0, total: 0, expire: 99)"));
}

Profile profile(qint64 id, const char* label) {
    Profile p;
    p.id = id;
    p.label = QString::fromUtf8(label);
    // Set explicitly because the JSON reader treats autoUpdateDuration as a required key.
    p.autoUpdateDuration = Profile::kDefaultAutoUpdateDuration;
    return p;
}

TEST(Profiles, NormalProfiles) {
    // The identifier comes from a callable, which lets the test supply a fixed one. A missing
    // label becomes an empty string, not a text derived from the URL.
    const Profile p = Profile::normal([] { return qint64(7421806616956936193); }, std::nullopt,
                                      QStringLiteral("https://sub.example/1"));
    EXPECT_EQ(p.id, 7421806616956936193);
    EXPECT_EQ(p.label, QString());
    EXPECT_EQ(p.url, QStringLiteral("https://sub.example/1"));
    EXPECT_EQ(p.autoUpdateDuration, std::chrono::seconds(86400));
    EXPECT_TRUE(p.autoUpdate);
    EXPECT_EQ(p.overwriteType, OverwriteType::standard);
    EXPECT_EQ(p.lastUpdateDate, std::nullopt);
    EXPECT_EQ(Profile::normal([] { return qint64(1); }, QStringLiteral("Work")).label,
              QStringLiteral("Work"));
}

TEST(Profiles, JsonForm) {
    Profile p = profile(7421806616956936193, "Work");
    p.currentGroupName = QStringLiteral("Proxy");
    p.lastUpdateDate = QDateTime(QDate(2024, 3, 5), QTime(1, 7, 2), Qt::UTC);
    p.subscriptionInfo = SubscriptionInfo{0, 0, 0, 99};
    p.selectedMap.insert(QStringLiteral("Proxy"), QStringLiteral("HK 01"));
    p.unfoldSet.insert(QStringLiteral("Proxy"));
    p.overwriteType = OverwriteType::script;
    p.scriptId = 7421806616956936194;
    p.order = 3;
    // The duration is stored in microseconds, so the default of 86400 seconds appears as
    // 86400000000. The UTC date is written with milliseconds and a Z, and the set as a list.
    EXPECT_EQ(toJsonText(p),
              QStringLiteral(
                  R"({"id":7421806616956936193,"label":"Work","currentGroupName":"Proxy","url":"",)"
                  R"("lastUpdateDate":"2024-03-05T01:07:02.000Z","autoUpdateDuration":86400000000,)"
                  R"("subscriptionInfo":{"upload":0,"download":0,"total":0,"expire":99},"autoUpdate":true,)"
                  R"("selectedMap":{"Proxy":"HK 01"},"unfoldSet":["Proxy"],"overwriteType":"script",)"
                  R"("scriptId":7421806616956936194,"order":3})"));
    test::expectRoundTrip(p);
    // Repeated with nearly everything left at its default, so absent optional values must survive
    // the trip too.
    test::expectRoundTrip(profile(1, ""));

    // Reads the two required keys in awkward number forms: 5.5 is cut to 5, and 1e6 microseconds
    // make one second. Null behaves like a missing key, which leaves autoUpdate at true, and
    // repeated set entries collapse while keeping first-seen order.
    const Profile minimal = fromJson<Profile>(Json::parse(
        R"({"id":5.5,"autoUpdateDuration":1e6,"label":null,"url":null,"autoUpdate":null,"unfoldSet":["a","a","b"]})"));
    EXPECT_EQ(minimal.id, 5);
    EXPECT_EQ(minimal.autoUpdateDuration, std::chrono::seconds(1));
    EXPECT_TRUE(minimal.autoUpdate);
    EXPECT_EQ(minimal.unfoldSet.values(), (QList<QString>{"a", "b"}));

    // A number given as text is refused, not converted. Paths reach into containers, with a dot
    // for a map key (selectedMap.a) and brackets for a list index (unfoldSet[0]).
    const struct {
        const char* json;
        ReadFailure failure;
    } failures[] = {
        {R"({"autoUpdateDuration":1})", {Kind::MissingRequired, "id"}},
        {R"({"id":1})", {Kind::MissingRequired, "autoUpdateDuration"}},
        {R"({"id":"1","autoUpdateDuration":1})", {Kind::WrongType, "id"}},
        {R"({"id":1,"autoUpdateDuration":1,"lastUpdateDate":"03/05/2024"})",
         {Kind::WrongType, "lastUpdateDate"}},
        {R"({"id":1,"autoUpdateDuration":1,"overwriteType":"custom"})", {Kind::UnknownName, "overwriteType"}},
        {R"({"id":1,"autoUpdateDuration":1,"selectedMap":{"a":1}})", {Kind::WrongType, "selectedMap.a"}},
        {R"({"id":1,"autoUpdateDuration":1,"unfoldSet":[1]})", {Kind::WrongType, "unfoldSet[0]"}},
    };
    for (const auto& c : failures)
        EXPECT_EQ(test::readFailureOf<Profile>(c.json), c.failure) << c.json;
}

// The key joins profile, rule and scene with underscores and leaves out absent parts together with
// their separator, so a link with just rule 42 gives "42" and not "_42_".
TEST(ProfileRuleLinks, Keys) {
    EXPECT_EQ((ProfileRuleLink{7, 42, RuleScene::added, std::nullopt}.key()), QStringLiteral("7_42_added"));
    EXPECT_EQ((ProfileRuleLink{7, 42, RuleScene::disabled, std::nullopt}.key()),
              QStringLiteral("7_42_disabled"));
    EXPECT_EQ((ProfileRuleLink{std::nullopt, 42, std::nullopt, std::nullopt}.key()), QStringLiteral("42"));
    EXPECT_EQ(
        (ProfileRuleLink{7421806616956936193, 7421806616956936194, RuleScene::custom, std::nullopt}.key()),
        QStringLiteral("7421806616956936193_7421806616956936194_custom"));
}

TEST(Profiles, Lookup) {
    const QList<Profile> profiles{profile(1, "a"), profile(2, "b")};
    EXPECT_EQ(getProfile(profiles, 2)->label, QStringLiteral("b"));
    // An unknown identifier and an absent one both give nullopt, so callers need no check before
    // the lookup.
    EXPECT_EQ(getProfile(profiles, 3), std::nullopt);
    EXPECT_EQ(getProfile(profiles, std::nullopt), std::nullopt);
}

QString labels(const QList<Profile>& profiles) {
    QStringList list;
    for (const auto& p : profiles)
        list << QString::number(p.id) + QLatin1Char('=') + p.label;
    return list.join(QLatin1Char(','));
}

// The identifier decides between replacing and appending; the label is then made unique among the
// other profiles. Adding "Work" under identifier 4 finds "Work" and "Work(1)" taken and stores
// "Work(2)". An existing numeric suffix is raised, not extended: a taken "A(9)" becomes "A(10)". A
// profile's own entry does not count as a clash, so saving profile 2 as "Work(1)" changes nothing.
// A blank label is compared as the identifier's text, which is why " " under identifier 4 becomes
// "4(1)" when another profile is labelled "4".
TEST(Profiles, CopyAndAdd) {
    const QList<Profile> profiles{profile(1, "Work"), profile(2, "Work(1)"), profile(3, "Home")};
    const struct {
        const char* name;
        QList<Profile> list;
        Profile added;
        const char* storedLabel;
        const char* result;
    } cases[] = {
        {"new identifier appends", profiles, profile(4, "Travel"), "Travel",
         "1=Work,2=Work(1),3=Home,4=Travel"},
        {"taken labels count up", profiles, profile(4, "Work"), "Work(2)",
         "1=Work,2=Work(1),3=Home,4=Work(2)"},
        {"known identifier replaces in place", profiles, profile(3, "Home 2"), "Home 2",
         "1=Work,2=Work(1),3=Home 2"},
        {"saving under its own label keeps it", profiles, profile(2, "Work(1)"), "Work(1)",
         "1=Work,2=Work(1),3=Home"},
        {"labels compare trimmed", profiles, profile(4, " Home "), "Home(1)",
         "1=Work,2=Work(1),3=Home,4=Home(1)"},
        {"an untaken label stays untrimmed", profiles, profile(4, " Gym "), " Gym ",
         "1=Work,2=Work(1),3=Home,4= Gym "},
        {"a blank label stays blank", profiles, profile(4, ""), "", "1=Work,2=Work(1),3=Home,4="},
        {"a blank label whose identifier is taken", {profile(1, "4")}, profile(4, " "), "4(1)", "1=4,4=4(1)"},
        {"only the first duplicate identifier is replaced",
         {profile(5, "x"), profile(5, "y")},
         profile(5, "z"),
         "z",
         "5=z,5=y"},
        {"numbers count past nine", {profile(1, "A(9)")}, profile(2, "A(9)"), "A(10)", "1=A(9),2=A(10)"},
    };
    for (const auto& c : cases) {
        const auto [list, stored] = copyAndAddProfile(c.list, c.added);
        EXPECT_EQ(stored.label, QString::fromUtf8(c.storedLabel)) << c.name;
        EXPECT_EQ(labels(list), QString::fromUtf8(c.result)) << c.name;
        // Putting the given label back must restore the added profile exactly, which proves that
        // no other field was altered on the way.
        EXPECT_EQ(with(stored, &Profile::label, c.added.label), c.added) << c.name;
    }
    const auto [list, stored] = copyAndAddProfile(profiles, profile(4, "Work"));
    EXPECT_EQ(labels(profiles), QStringLiteral("1=Work,2=Work(1),3=Home")); // the given list is unchanged
    // The returned profile must be the one in the list, final label included, so a caller can save
    // it without searching for it.
    EXPECT_EQ(list.last(), stored);
}

} // namespace
} // namespace velyn
