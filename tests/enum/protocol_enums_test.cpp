/*
 * Pins the enum helpers to fixed counts, positions and spellings. ActionMethod is checked through
 * its names and its JSON form, RuleAction through the hyphenated texts that ruleActionText writes
 * and ruleActionFromText reads back, and two more enums through stored values parsed from JSON
 * text. Adding an enumerator to either of the first two, or moving one whose index is pinned,
 * fails here.
 */
#include "enum/action_method.h"
#include "enum/enums.h"
#include "enum/rule_action.h"
#include "models/record.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

TEST(ActionMethods, AllNamesInProtocolOrder) {
    EXPECT_EQ(enumCount<ActionMethod>(), 39u);
    EXPECT_EQ(enumName(ActionMethod::message), "message");
    EXPECT_EQ(enumIndex(ActionMethod::initClash), 1);
    EXPECT_EQ(enumIndex(ActionMethod::asyncTestDelay), 13);
    EXPECT_EQ(enumIndex(ActionMethod::setupConfig), 30);
    EXPECT_EQ(enumName(ActionMethod::getCurrentProfileName), "getCurrentProfileName");
    EXPECT_EQ(enumText(ActionMethod::getProxies), QStringLiteral("ActionMethod.getProxies"));
    EXPECT_EQ(toJson(ActionMethod::changeProxy), Json("changeProxy"));
    // Names match by exact case: this one differs from changeProxy only in its first letter and
    // must still throw.
    EXPECT_THROW(fromJson<ActionMethod>(Json("ChangeProxy")), JsonReadError);
}

TEST(RuleActions, TextsFlagsAndLookup) {
    EXPECT_EQ(enumCount<RuleAction>(), 33u);
    EXPECT_EQ(ruleActionText(RuleAction::DOMAIN_SUFFIX), QStringLiteral("DOMAIN-SUFFIX"));
    EXPECT_EQ(ruleActionText(RuleAction::PROCESS_NAME_REGEX), QStringLiteral("PROCESS-NAME-REGEX"));
    EXPECT_EQ(ruleActionText(RuleAction::MATCH), QStringLiteral("MATCH"));
    EXPECT_EQ(enumText(RuleAction::DOMAIN_SUFFIX), QStringLiteral("RuleAction.DOMAIN_SUFFIX"));
    EXPECT_EQ(ruleActionFromText(QStringLiteral("SRC-IP-CIDR")), RuleAction::SRC_IP_CIDR);
    // Neither lower case nor the enumerator's own underscore spelling is accepted, and a miss
    // gives nullopt instead of an exception.
    EXPECT_EQ(ruleActionFromText(QStringLiteral("domain-suffix")), std::nullopt);
    EXPECT_EQ(ruleActionFromText(QStringLiteral("DOMAIN_SUFFIX")), std::nullopt);

    QList<RuleAction> withFlags;
    for (RuleAction action : enumValues<RuleAction>())
        if (hasParams(action))
            withFlags << action;
    // QList equality includes order, so the actions must come out in the order enumValues yields
    // them.
    EXPECT_EQ(withFlags, (QList<RuleAction>{RuleAction::IP_CIDR, RuleAction::IP_CIDR6, RuleAction::IP_SUFFIX,
                                            RuleAction::IP_ASN, RuleAction::GEOIP, RuleAction::SRC_IP_ASN,
                                            RuleAction::RULE_SET}));
}

TEST(Enums, NumericStoredFormsReadFromParsedText) {
    // A parsed non-negative integer is unsigned inside the JSON value; it still names the stored form.
    EXPECT_EQ(fromJson<ResultType>(Json::parse("0")), ResultType::success);
    EXPECT_EQ(fromJson<ResultType>(Json::parse("-1")), ResultType::error);
    // Only an integer token names a stored number: 0.0 and "0" are refused although 0 itself reads
    // as success.
    EXPECT_THROW(fromJson<ResultType>(Json::parse("0.0")), JsonReadError);
    EXPECT_THROW(fromJson<ResultType>(Json::parse("\"0\"")), JsonReadError);
    EXPECT_THROW(fromJson<ExternalControllerStatus>(Json::parse("0")), JsonReadError);
}

} // namespace
} // namespace velyn
