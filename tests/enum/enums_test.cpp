/*
 * Checks how enumerations turn into stored JSON, names and display text and back, along with a few
 * functions that derive a colour, a group type or a view mode. The round trips cover whole
 * enumerations, while the other tests fix exact spellings, since a wrong spelling used in both
 * directions would still read back correctly.
 */
#include "enum/enums.h"
#include "models/record.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

// Walks enumValues, so a value added there is covered without a change here; a new enumeration
// needs its own line in the test below.
template <VelynEnum E> void expectRoundTrip() {
    for (E value : enumValues<E>()) {
        EXPECT_EQ(fromJson<E>(toJson(value)), value) << enumText(value).toStdString();
        EXPECT_EQ(enumFromName<E>(enumName(value)), value);
    }
}

TEST(Enums, EveryStoredEnumerationRoundTrips) {
    expectRoundTrip<GroupType>();
    expectRoundTrip<Mode>();
    expectRoundTrip<LogLevel>();
    expectRoundTrip<ProxiesSortType>();
    expectRoundTrip<TunStack>();
    expectRoundTrip<AccessControlMode>();
    expectRoundTrip<AccessSortType>();
    expectRoundTrip<ResultType>();
    expectRoundTrip<CoreEventType>();
    expectRoundTrip<FindProcessMode>();
    expectRoundTrip<ProxiesType>();
    expectRoundTrip<ProxiesLayout>();
    expectRoundTrip<ProxyCardType>();
    expectRoundTrip<DnsMode>();
    expectRoundTrip<ExternalControllerStatus>();
    expectRoundTrip<KeyboardModifier>();
    expectRoundTrip<HotAction>();
    expectRoundTrip<ProxiesIconStyle>();
    expectRoundTrip<RouteMode>();
    expectRoundTrip<DashboardWidget>();
    expectRoundTrip<GeodataLoader>();
    expectRoundTrip<OverwriteType>();
    expectRoundTrip<RestoreStrategy>();
    expectRoundTrip<RuleScene>();
}

TEST(Enums, StoredFormsThatDifferFromNames) {
    EXPECT_EQ(toJson(ResultType::error), Json(-1));
    EXPECT_EQ(fromJson<ResultType>(Json(0)), ResultType::success);
    EXPECT_EQ(toJson(ExternalControllerStatus::close), Json(""));
    // A stored address reads as open, so the address itself is lost once the value has become an
    // enumerator.
    EXPECT_EQ(fromJson<ExternalControllerStatus>(Json("127.0.0.1:9090")), ExternalControllerStatus::open);
    EXPECT_EQ(toJson(DnsMode::fakeIp), Json("fake-ip"));
    EXPECT_EQ(toJson(DnsMode::redirHost), Json("redir-host"));
}

TEST(Enums, UnknownOrMistypedValuesFail) {
    // Turns a failed read into its kind; an exception of another type passes through and fails the
    // test.
    const auto kindOf = [](auto read) {
        try {
            read();
        } catch (const JsonReadError& error) {
            return error.kind();
        }
        // No check below expects this kind, so a read that succeeds cannot pass unnoticed.
        return JsonReadError::Kind::Malformed; // stands for "no failure"
    };
    // The enumerator's own name is refused where the stored form is fake-ip, and RULE fails on
    // case alone. A value of the right JSON type that is not known gives UnknownName; a string
    // where a number belongs gives WrongType.
    EXPECT_EQ(kindOf([] { fromJson<DnsMode>(Json("fakeIp")); }), JsonReadError::Kind::UnknownName);
    EXPECT_EQ(kindOf([] { fromJson<ResultType>(Json(1)); }), JsonReadError::Kind::UnknownName);
    EXPECT_EQ(kindOf([] { fromJson<ResultType>(Json("success")); }), JsonReadError::Kind::WrongType);
    EXPECT_EQ(kindOf([] { fromJson<Mode>(Json("RULE")); }), JsonReadError::Kind::UnknownName);
    EXPECT_EQ(kindOf([] { fromJson<Mode>(Json(0)); }), JsonReadError::Kind::WrongType);
}

TEST(Enums, NamesAndTextForms) {
    EXPECT_EQ(enumText(GroupType::URLTest), QStringLiteral("GroupType.URLTest"));
    // The word delete is reserved in C++, so the enumerator ends in an underscore that its name
    // form drops.
    EXPECT_EQ(enumName(ChipType::delete_), "delete");
    EXPECT_EQ(enumFromName<ChipType>(std::string_view("delete")), ChipType::delete_);
    EXPECT_EQ(enumCount<FunctionTag>(), 9u);
    EXPECT_EQ(enumCount<DashboardWidget>(), 10u);
    EXPECT_EQ(groupTypeValueList(),
              QStringList({"Selector", "URLTest", "Fallback", "LoadBalance", "Relay"}));
}

TEST(Enums, GroupTypeOfConfigurationText) {
    // Configuration text has its own hyphenated spellings, matched with regard to case.
    EXPECT_EQ(parseProfileGroupType(QStringLiteral("url-test")), GroupType::URLTest);
    EXPECT_EQ(parseProfileGroupType(QStringLiteral("select")), GroupType::Selector);
    EXPECT_EQ(parseProfileGroupType(QStringLiteral("load-balance")), GroupType::LoadBalance);
    EXPECT_THROW(parseProfileGroupType(QStringLiteral("URL-TEST")), JsonReadError);
    EXPECT_TRUE(isComputedSelected(GroupType::Fallback));
    EXPECT_FALSE(isComputedSelected(GroupType::Selector));
}

TEST(Enums, LogLevelColours) {
    // rgba() holds alpha in its top byte, so both colours are fully opaque.
    EXPECT_EQ(logLevelColor(LogLevel::warning)->rgba(), 0xFFFF950Du);
    EXPECT_EQ(logLevelColor(LogLevel::error)->rgba(), 0xFFFF5252u);
    EXPECT_FALSE(logLevelColor(LogLevel::info).has_value());
}

TEST(Enums, ViewModeThresholds) {
    // A limit belongs to the narrower mode: 600 is still mobile and 840 still laptop. The 600.5
    // case shows that widths are not cut to whole numbers first, which would make it mobile.
    EXPECT_EQ(viewModeForWidth(600), ViewMode::mobile);
    EXPECT_EQ(viewModeForWidth(600.5), ViewMode::laptop);
    EXPECT_EQ(viewModeForWidth(840), ViewMode::laptop);
    EXPECT_EQ(viewModeForWidth(841), ViewMode::desktop);
}

} // namespace
} // namespace velyn
