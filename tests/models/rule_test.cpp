/*
 * Pins two separate forms of a rule: the stored record with its id, line and order, read and
 * written as JSON, and the parsed form of the line itself. ParsedRule::parseString takes a
 * comma-separated line apart, and value() joins the parts into a normalised line that may differ
 * from the input. A table feeds lines through both in turn, and a second list holds lines that
 * must end in a RuleFormatError.
 */
#include "models/rule.h"
#include "record_checks.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

using test::ReadFailure;
using Kind = JsonReadError::Kind;

TEST(Rules, RecordJson) {
    const Rule rule{7421806616956936193, QStringLiteral("DOMAIN-SUFFIX,example.com,Proxy"),
                    QStringLiteral("a0")};
    EXPECT_EQ(toJsonText(rule),
              QStringLiteral(
                  R"({"id":7421806616956936193,"value":"DOMAIN-SUFFIX,example.com,Proxy","order":"a0"})"));
    test::expectRoundTrip(rule);
    // A fractional id is cut towards zero, 12.7 to 12, and a missing order is accepted.
    EXPECT_EQ(fromJson<Rule>(Json::parse(R"({"id":12.7,"value":"x"})")).id, 12);
    EXPECT_EQ(test::readFailureOf<Rule>(R"({"value":"x"})"), (ReadFailure{Kind::MissingRequired, "id"}));
    EXPECT_EQ(test::readFailureOf<Rule>(R"({"id":1})"), (ReadFailure{Kind::MissingRequired, "value"}));
}

// joined is what value() must give back for the parsed rule, which need not equal line.
struct ParseCase {
    const char* line;
    ParsedRule parsed;
    const char* joined;
};

// Content, target, provider and sub-rule are optional, so an unset part can be told from an empty
// one, even though value() gives DOMAIN,, for both.
ParsedRule parsed(RuleAction action, std::optional<QString> content, std::optional<QString> target,
                  std::optional<QString> provider = {}, std::optional<QString> subRule = {},
                  bool noResolve = false, bool src = false) {
    return ParsedRule{action, content, target, provider, subRule, noResolve, src};
}

TEST(Rules, ParseAndJoin) {
    const QString none;
    // Flags are recognised as whole parts wherever they stand: GEOIP,no-resolve,CN,src,DIRECT
    // leaves GEOIP, CN and DIRECT and sets both flags, then value() puts them last. srcdomain.com
    // is not taken for src. A no-resolve on DOMAIN is parsed but left out on joining. Commas
    // inside brackets do not split, the lower-case type ends up as DOMAIN, and MATCH has no
    // content in its line, so value() writes an empty part.
    const ParseCase cases[] = {
        {"DOMAIN-SUFFIX,example.com,Proxy", parsed(RuleAction::DOMAIN_SUFFIX, "example.com", "Proxy"),
         "DOMAIN-SUFFIX,example.com,Proxy"},
        {"IP-CIDR,10.0.0.0/8,DIRECT,no-resolve",
         parsed(RuleAction::IP_CIDR, "10.0.0.0/8", "DIRECT", {}, {}, true),
         "IP-CIDR,10.0.0.0/8,DIRECT,no-resolve"},
        {"DOMAIN,example.com,DIRECT,no-resolve",
         parsed(RuleAction::DOMAIN, "example.com", "DIRECT", {}, {}, true), "DOMAIN,example.com,DIRECT"},
        {"GEOIP,no-resolve,CN,src,DIRECT", parsed(RuleAction::GEOIP, "CN", "DIRECT", {}, {}, true, true),
         "GEOIP,CN,DIRECT,src,no-resolve"},
        {"DOMAIN-SUFFIX,srcdomain.com,no-resolve.example",
         parsed(RuleAction::DOMAIN_SUFFIX, "srcdomain.com", "no-resolve.example"),
         "DOMAIN-SUFFIX,srcdomain.com,no-resolve.example"},
        {"RULE-SET,ads,REJECT", parsed(RuleAction::RULE_SET, std::nullopt, "REJECT", "ads"),
         "RULE-SET,ads,REJECT"},
        {"SUB-RULE,(NETWORK,tcp),sub", parsed(RuleAction::SUB_RULE, "(NETWORK,tcp)", std::nullopt, {}, "sub"),
         "SUB-RULE,(NETWORK,tcp),sub"},
        {"AND,((DOMAIN,a.com),(NETWORK,udp)),REJECT",
         parsed(RuleAction::AND, "((DOMAIN,a.com),(NETWORK,udp))", "REJECT"),
         "AND,((DOMAIN,a.com),(NETWORK,udp)),REJECT"},
        {"domain-suffix,example.com,Proxy", parsed(RuleAction::DOMAIN, "example.com", "Proxy"),
         "DOMAIN,example.com,Proxy"},
        {"MATCH,Proxy", parsed(RuleAction::MATCH, "", "Proxy"), "MATCH,,Proxy"},
        {"MATCH, Proxy", parsed(RuleAction::MATCH, "", " Proxy"), "MATCH,, Proxy"},
        {"DOMAIN,,", parsed(RuleAction::DOMAIN, "", ""), "DOMAIN,,"},
    };
    for (const auto& c : cases) {
        const ParsedRule rule = ParsedRule::parseString(QString::fromUtf8(c.line));
        EXPECT_EQ(rule, c.parsed) << c.line << " parsed as " << toText(rule).toStdString();
        EXPECT_EQ(rule.value(), QString::fromUtf8(c.joined)) << c.line;
    }
}

TEST(Rules, LinesWithoutTypeAndTargetFailClearly) {
    // Flags do not count as parts: MATCH,src leaves one part and src,no-resolve leaves none, both
    // short of the two a rule needs.
    for (const char* line : {"", "MATCH", "DOMAIN-SUFFIX", "src,no-resolve", "MATCH,src", "no-resolve"}) {
        try {
            ParsedRule::parseString(QString::fromUtf8(line));
            ADD_FAILURE() << "no error for \"" << line << '"';
        } catch (const RuleFormatError& error) {
            EXPECT_NE(std::string(error.what()).find("needs a type and a target"), std::string::npos);
        }
    }
}

TEST(Rules, HandMadeRulesJoinUnsetPartsAsEmpty) {
    // value() writes unset parts as empty, while toText shows them as null.
    EXPECT_EQ(ParsedRule{}.value(), QStringLiteral("DOMAIN,,"));
    EXPECT_EQ(toText(ParsedRule::parseString(QStringLiteral("RULE-SET,ads,REJECT"))),
              QStringLiteral("ParsedRule(ruleAction: RuleAction.RULE_SET, content: null, ruleTarget: REJECT, "
                             "ruleProvider: ads, subRule: null, noResolve: false, src: false)"));
}

} // namespace
} // namespace velyn
