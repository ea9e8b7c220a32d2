/*
 * Chooses which form of a counting message suits a number. The language name is matched to a rule,
 * the number is reduced to its whole part and a fraction flag, and the rule maps these to a
 * category. `choosePluralForm` then maps the category to a form that the message has, after giving
 * an exact 1 precedence over the rule.
 */
#include "l10n/plural_rules.h"

#include "l10n/message_locale.h"

#include <cmath>
#include <cstdint>

namespace velyn::l10n {
namespace {

// The CLDR operands of a number as the catalogue uses them: the integer digits i and whether there are
// visible fraction digits (v > 0).
struct Operands {
    std::uint64_t i;
    bool hasFraction;
};

// The sign is dropped, so -1 is treated like 1, and 1.5 becomes whole part 1 with a fraction. The
// magnitude must be finite and fit in 64 bits for the cast.
Operands operandsOf(double n) {
    const double magnitude = std::fabs(n);
    const double whole = std::floor(magnitude);
    return {static_cast<std::uint64_t>(whole), whole != magnitude};
}

PluralCategory englishRule(Operands n) {
    return n.i == 1 && !n.hasFraction ? PluralCategory::one : PluralCategory::other;
}

PluralCategory russianRule(Operands n) {
    if (n.hasFraction)
        return PluralCategory::other;
    const std::uint64_t mod10 = n.i % 10;
    const std::uint64_t mod100 = n.i % 100;
    // The last two digits override the last one for the teens: 21 is `one` but 11 is `many`; 22 is
    // `few` but 12 and 112 are `many`. 0 and 5 also fall through to `many`.
    if (mod10 == 1 && mod100 != 11)
        return PluralCategory::one;
    if (mod10 >= 2 && mod10 <= 4 && !(mod100 >= 12 && mod100 <= 14))
        return PluralCategory::few;
    return PluralCategory::many;
}

PluralCategory alwaysOther(Operands) {
    return PluralCategory::other;
}

using Rule = PluralCategory (*)(Operands);

std::optional<Rule> ruleNamed(const QString& language) {
    if (language == u"en")
        return englishRule;
    if (language == u"ru")
        return russianRule;
    if (language == u"zh" || language == u"ja")
        return alwaysOther;
    return std::nullopt;
}

} // namespace

PluralCategory pluralCategory(const QString& languageName, double n) {
    const auto language = matchLocaleName(languageName, [](const QString& name) { return ruleNamed(name); });
    // Dereferencing is valid because a match exists only for a name that has a rule. "ru_RU" gets
    // there through its language part "ru".
    const Rule rule = language ? *ruleNamed(*language) : alwaysOther;
    return rule(operandsOf(n));
}

const QString& choosePluralForm(const PluralForms& forms, double n, const QString& languageName) {
    // Comes before the rule so that a language whose rule always answers `other` can still have a
    // special text for 1. The reverse does not hold: Russian 21 also takes the `one` form, through
    // its category.
    if (n == 1 && forms.one)
        return *forms.one;
    switch (pluralCategory(languageName, n)) {
    case PluralCategory::one:
        return forms.one ? *forms.one : forms.other;
    case PluralCategory::two:
    case PluralCategory::few:
        return forms.few ? *forms.few : forms.other;
    case PluralCategory::many:
        return forms.many ? *forms.many : forms.other;
    case PluralCategory::zero:
    case PluralCategory::other:
        break;
    }
    // The result is a reference into `forms`, so the caller must keep `forms` alive while using
    // it.
    return forms.other;
}

} // namespace velyn::l10n
