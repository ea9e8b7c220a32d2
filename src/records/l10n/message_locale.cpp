/*
 * Builds and normalises locale names as plain strings and lists the spellings under which a name
 * may be matched. `localeNameOf` joins the codes, `canonicalLocaleName` settles separator and
 * region case, and `languagePartOf` cuts a name down to its language. `localeNameCandidates` puts
 * these in order from specific to general, which is the order in which `matchLocaleName` tries
 * them.
 */
#include "l10n/message_locale.h"

#include "common/locale.h"

namespace velyn::l10n {
namespace {

bool isSeparator(QChar c) {
    return c == u'-' || c == u'_';
}

// Where the language part of a name ends: a separator at index 2, else at index 3; -1 when neither.
qsizetype separatorIndex(const QString& name) {
    // The length checks come before the indexing, so positions 2 and 3 are read only when they
    // exist. "zh_CN" gives 2 and "fil_PH" gives 3.
    if (name.size() < 3)
        return -1;
    if (isSeparator(name[2]))
        return 2;
    if (name.size() < 4)
        return -1;
    if (isSeparator(name[3]))
        return 3;
    return -1;
}

} // namespace

QString localeNameOf(const MessageLocale& locale) {
    const QString language = canonicalLanguageCode(locale.languageCode);
    // An empty region also drops the script: script "Hant" with an empty region gives the language
    // alone, while with an absent region it gives the language followed by "_Hant".
    if (locale.countryCode && locale.countryCode->isEmpty())
        return language;
    QString name = language;
    if (locale.scriptCode && !locale.scriptCode->isEmpty())
        name += u'_' + *locale.scriptCode;
    if (locale.countryCode && !locale.countryCode->isEmpty())
        name += u'_' + canonicalCountryCode(*locale.countryCode);
    return name;
}

QString canonicalLocaleName(const QString& name) {
    if (name == u"C")
        return QStringLiteral("en_ISO");
    if (name.size() <= 4)
        return name;
    const qsizetype separator = separatorIndex(name);
    if (separator < 0)
        return name;
    // Only the first separator is replaced, and only a rest shorter than four characters is
    // upper-cased. So "zh-cn" becomes "zh_CN", while "zh_Hans" keeps its case. The language part
    // is left as written.
    QString region = name.mid(separator + 1);
    if (region.size() < 4)
        region = region.toUpper();
    return name.left(separator) + u'_' + region;
}

QString languagePartOf(const QString& name) {
    if (name == u"invalid")
        return QStringLiteral("in");
    if (name.size() < 2)
        return name;
    const qsizetype separator = separatorIndex(name);
    if (separator >= 0)
        return name.left(separator).toLower();
    // Without a separator, a name of more than three characters is not taken for a language code
    // and stays unchanged.
    return name.size() > 3 ? name : name.toLower();
}

QList<QString> localeNameCandidates(const QString& name) {
    // Entries may repeat: "en" yields "en" three times. "zh_TW" ends in "zh", never in "zh_CN".
    return {name, canonicalLocaleName(name), languagePartOf(name)};
}

} // namespace velyn::l10n
