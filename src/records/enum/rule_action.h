#pragma once

#include "enum/enum_support.h"

#include <QString>

// Some C libraries still define the old SVID math error constant DOMAIN, which is also a rule type.
#ifdef DOMAIN
#undef DOMAIN
#endif

namespace velyn {

// The rule types of the core's rule lines, in the order in which a rule line's type is looked up.
VELYN_ENUM(RuleAction, DOMAIN, DOMAIN_SUFFIX, DOMAIN_KEYWORD, DOMAIN_REGEX, GEOSITE, IP_CIDR, IP_CIDR6,
           IP_SUFFIX, IP_ASN, GEOIP, SRC_GEOIP, SRC_IP_ASN, SRC_IP_CIDR, SRC_IP_SUFFIX, DST_PORT, SRC_PORT,
           IN_PORT, IN_TYPE, IN_USER, IN_NAME, PROCESS_PATH, PROCESS_PATH_REGEX, PROCESS_NAME,
           PROCESS_NAME_REGEX, UID, NETWORK, DSCP, RULE_SET, AND, OR, NOT, SUB_RULE, MATCH)

// The type as a rule line writes it: its name with "-" in place of "_" ("DOMAIN-SUFFIX").
QString ruleActionText(RuleAction action);

// The rule type whose text is exactly `text` (case counts), if any.
std::optional<RuleAction> ruleActionFromText(const QString& text);

// Types that take the trailing flags "src" and "no-resolve".
constexpr bool hasParams(RuleAction action) {
    switch (action) {
    case RuleAction::GEOIP:
    case RuleAction::IP_ASN:
    case RuleAction::SRC_IP_ASN:
    case RuleAction::IP_CIDR:
    case RuleAction::IP_CIDR6:
    case RuleAction::IP_SUFFIX:
    case RuleAction::RULE_SET:
        return true;
    default:
        return false;
    }
}

} // namespace velyn
