#pragma once

#include "enum/rule_action.h"
#include "models/record.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace velyn {

// One user rule: a rule line such as "DOMAIN-SUFFIX,example.com,Proxy".
struct Rule {
    qint64 id = 0;
    QString value;
    std::optional<QString> order;

    VELYN_RECORD(Rule, VELYN_FIELD_CODEC_REQUIRED(id, "id", codec::Truncating<qint64>),
                 VELYN_FIELD_REQUIRED(value), VELYN_FIELD(order))
};
VELYN_EXTERN_RECORD(Rule)

// A rule line that lacks a type and a target.
class RuleFormatError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A rule line taken apart: type, payload and target, with the flags "src" and "no-resolve".
struct ParsedRule {
    RuleAction ruleAction = RuleAction::DOMAIN;
    std::optional<QString> content;      // none for RULE-SET
    std::optional<QString> ruleTarget;   // none for SUB-RULE
    std::optional<QString> ruleProvider; // RULE-SET only
    std::optional<QString> subRule;      // SUB-RULE only
    bool noResolve = false;
    bool src = false;

    // Splits a rule line at its commas (nothing trimmed). A type that is not known exactly reads as DOMAIN;
    // the parts between the type and the last one form the payload, commas included. A line that keeps
    // fewer than two parts once the flags are dropped fails with RuleFormatError.
    static ParsedRule parseString(const QString& line);

    // The rule line again: type, payload and target joined by commas, then the flags for the types that
    // take them.
    QString value() const;

    VELYN_RECORD(ParsedRule, VELYN_FIELD(ruleAction), VELYN_FIELD(content), VELYN_FIELD(ruleTarget),
                 VELYN_FIELD(ruleProvider), VELYN_FIELD(subRule), VELYN_FIELD(noResolve), VELYN_FIELD(src))
};
VELYN_EXTERN_RECORD(ParsedRule)

} // namespace velyn
