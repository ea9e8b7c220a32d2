/*
 * Converts a rule between its comma-separated line and its separate fields. Parsing takes out the
 * flag words, then reads the action from the front, the target from the back and the payload from
 * between; writing joins them again. Both directions must pick the same fields for a given action.
 */
#include "models/rule.h"

#include <QStringList>

namespace velyn {

namespace {
const QString kSrc = QStringLiteral("src");
const QString kNoResolve = QStringLiteral("no-resolve");
} // namespace

ParsedRule ParsedRule::parseString(const QString& line) {
    const QStringList parts = line.split(QLatin1Char(','));
    ParsedRule rule;
    rule.src = parts.contains(kSrc);
    rule.noResolve = parts.contains(kNoResolve);

    QStringList proper;
    // Flags are dropped wherever they stand, so that the last remaining part is the target.
    for (const QString& part : parts)
        if (part != kSrc && part != kNoResolve)
            proper << part;
    if (proper.size() < 2)
        throw RuleFormatError("The rule \"" + line.toStdString() +
                              "\" needs a type and a target separated by a comma");

    // An unknown type does not fail; it becomes DOMAIN.
    rule.ruleAction = ruleActionFromText(proper.first()).value_or(RuleAction::DOMAIN);
    // The payload may itself contain commas: "X,a,b,T" gives "a,b", and two parts leave it empty.
    const QString middle = proper.mid(1, proper.size() - 2).join(QLatin1Char(','));
    const QString last = proper.last();

    if (rule.ruleAction == RuleAction::RULE_SET)
        rule.ruleProvider = middle;
    else
        rule.content = middle;
    if (rule.ruleAction == RuleAction::SUB_RULE)
        rule.subRule = last;
    else
        rule.ruleTarget = last;
    return rule;
}

QString ParsedRule::value() const {
    const auto payload = ruleAction == RuleAction::RULE_SET ? ruleProvider : content;
    const auto target = ruleAction == RuleAction::SUB_RULE ? subRule : ruleTarget;
    // Hand-made rules may leave a part unset; it is written empty.
    QStringList parts{ruleActionText(ruleAction), payload.value_or(QString()), target.value_or(QString())};
    // Flags parsed for an action without parameters are kept in the fields but not written.
    if (hasParams(ruleAction)) {
        if (src)
            parts << kSrc;
        if (noResolve)
            parts << kNoResolve;
    }
    return parts.join(QLatin1Char(','));
}

// The codecs and text forms of the records declared in rule.h, compiled once here.
VELYN_INSTANTIATE_RECORD(Rule)
VELYN_INSTANTIATE_RECORD(ParsedRule)

} // namespace velyn
