#pragma once

#include <QString>

#include <optional>

namespace velyn::l10n {

// The CLDR plural categories.
enum class PluralCategory { zero, one, two, few, many, other };

// The category of the count `n` under the plural rule of the language `languageName` names (matched by
// name, canonical form and language part). The catalogue carries the rules of its own languages: English,
// Russian, and Chinese and Japanese (which have one form for every count); any other language answers
// `other` for every count.
PluralCategory pluralCategory(const QString& languageName, double n);

// The forms of a counting message; `other` is always there, the rest may be missing.
struct PluralForms {
    std::optional<QString> one;
    std::optional<QString> few;
    std::optional<QString> many;
    QString other;
};

// The form for `n`: "one" for exactly 1 when the message has it, else the form of the count's category
// (one -> one, two and few -> few, many -> many, zero and other -> other), falling back to `other` when
// the message lacks that form.
const QString& choosePluralForm(const PluralForms& forms, double n, const QString& languageName);

} // namespace velyn::l10n
