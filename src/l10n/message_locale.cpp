/*
 * Normalises locale names along two paths. localeNameOf joins separate subtags and replaces
 * deprecated ones through the two tables. localeNameCandidates takes a ready-made name and only
 * reshapes it, cutting at the separator that separatorIndex finds, so a deprecated code stays as
 * it is there.
 */
#include "l10n/message_locale.h"

#include <QHash>

namespace velyn::l10n {
namespace {

// Deprecated language subtags and their preferred values, from the IANA Language Subtag Registry.
const QHash<QString, QString>& deprecatedLanguages() {
    static const QHash<QString, QString> map{
        {"in", "id"},   {"iw", "he"},   {"ji", "yi"},   {"jw", "jv"},   {"mo", "ro"},   {"aam", "aas"},
        {"adp", "dz"},  {"aue", "ktz"}, {"ayx", "nun"}, {"bgm", "bcg"}, {"bjd", "drl"}, {"ccq", "rki"},
        {"cjr", "mom"}, {"cka", "cmr"}, {"cmk", "xch"}, {"coy", "pij"}, {"cqu", "quh"}, {"drh", "khk"},
        {"drw", "prs"}, {"gav", "dev"}, {"gfx", "vaj"}, {"ggn", "gvr"}, {"gti", "nyc"}, {"guv", "duz"},
        {"hrr", "jal"}, {"ibi", "opa"}, {"ilw", "gal"}, {"jeg", "oyb"}, {"kgc", "tdf"}, {"kgh", "kml"},
        {"koj", "kwv"}, {"krm", "bmf"}, {"ktr", "dtp"}, {"kvs", "gdj"}, {"kwq", "yam"}, {"kxe", "tvd"},
        {"kzj", "dtp"}, {"kzt", "dtp"}, {"lii", "raq"}, {"lmm", "rmx"}, {"meg", "cir"}, {"mst", "mry"},
        {"mwj", "vaj"}, {"myt", "mry"}, {"nad", "xny"}, {"ncp", "kdz"}, {"nnx", "ngv"}, {"nts", "pij"},
        {"oun", "vaj"}, {"pcr", "adx"}, {"pmc", "huw"}, {"pmu", "phr"}, {"ppa", "bfy"}, {"ppr", "lcq"},
        {"pry", "prt"}, {"puz", "pub"}, {"sca", "hle"}, {"skk", "oyb"}, {"tdu", "dtp"}, {"thc", "tpo"},
        {"thx", "oyb"}, {"tie", "ras"}, {"tkk", "twm"}, {"tlw", "weo"}, {"tmp", "tyj"}, {"tne", "kak"},
        {"tnf", "prs"}, {"tsf", "taj"}, {"uok", "ema"}, {"xba", "cax"}, {"xia", "acn"}, {"xkh", "waw"},
        {"xsj", "suj"}, {"ybd", "rki"}, {"yma", "lrr"}, {"ymt", "mtm"}, {"yos", "zom"}, {"yuu", "yug"},
    };
    return map;
}

// Deprecated region subtags and their preferred values, from the same registry.
const QHash<QString, QString>& deprecatedCountries() {
    static const QHash<QString, QString> map{
        {"BU", "MM"}, {"DD", "DE"}, {"FX", "FR"}, {"TP", "TL"}, {"YD", "YE"}, {"ZR", "CD"},
    };
    return map;
}

bool isSeparator(QChar c) {
    return c == u'-' || c == u'_';
}

// Where the language part of a name ends: a separator at index 2, else at index 3; -1 when neither.
qsizetype separatorIndex(const QString& name) {
    // The size checks keep the index reads below within the name.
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

QString canonicalLanguageCode(const QString& languageCode) {
    // Exact-case lookup with the code itself as fallback: "iw" gives "he", while "IW" and "fr"
    // come back unchanged.
    return deprecatedLanguages().value(languageCode, languageCode);
}

QString canonicalCountryCode(const QString& countryCode) {
    return deprecatedCountries().value(countryCode, countryCode);
}

QString localeNameOf(const MessageLocale& locale) {
    const QString language = canonicalLanguageCode(locale.languageCode);
    // A country that is set but empty drops the script too: "zh" with "Hant" and "" gives "zh",
    // whereas an unset country gives "zh_Hant".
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
    // A two-letter language, a separator and a two-letter region need five characters, so anything
    // shorter is left alone.
    if (name.size() <= 4)
        return name;
    const qsizetype separator = separatorIndex(name);
    if (separator < 0)
        return name;
    QString region = name.mid(separator + 1);
    // Short regions are upper-cased, so "en-us" becomes "en_US"; from four characters on the rest
    // keeps its case, so "zh-Hant" becomes "zh_Hant".
    if (region.size() < 4)
        region = region.toUpper();
    return name.left(separator) + u'_' + region;
}

QString languagePartOf(const QString& name) {
    // This name has no separator at index 2 or 3 and would otherwise be returned whole.
    if (name == u"invalid")
        return QStringLiteral("in");
    if (name.size() < 2)
        return name;
    const qsizetype separator = separatorIndex(name);
    if (separator >= 0)
        return name.left(separator).toLower();
    // Without a separator, two or three letters count as a language code and are lower-cased ("EN"
    // gives "en"); longer names keep their case.
    return name.size() > 3 ? name : name.toLower();
}

QList<QString> localeNameCandidates(const QString& name) {
    // Ordered from the name as given to the bare language: "zh-tw" gives "zh-tw", "zh_TW", "zh".
    // Duplicates are kept, so "en" appears three times.
    return {name, canonicalLocaleName(name), languagePartOf(name)};
}

} // namespace velyn::l10n
