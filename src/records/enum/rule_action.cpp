/*
 * Converts rule types to and from their rule line spelling; the reverse table is filled through
 * ruleActionText, so the two directions cannot disagree.
 */
#include "enum/rule_action.h"

#include <QHash>

namespace velyn {

QString ruleActionText(RuleAction action) {
    // Every underscore is replaced: PROCESS_PATH_REGEX gives "PROCESS-PATH-REGEX".
    return enumQName(action).replace(QLatin1Char('_'), QLatin1Char('-'));
}

std::optional<RuleAction> ruleActionFromText(const QString& text) {
    static const QHash<QString, RuleAction> byText = [] {
        QHash<QString, RuleAction> table;
        for (RuleAction action : enumValues<RuleAction>())
            table.insert(ruleActionText(action), action);
        return table;
    }();
    const auto it = byText.constFind(text);
    if (it == byText.cend())
        return std::nullopt;
    return *it;
}

} // namespace velyn
