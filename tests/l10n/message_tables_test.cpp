/*
 * Checks the contents of the four message tables against fixed key lists and texts, and against
 * the accessors that read them. Entries are evaluated straight from a table through entryText, or
 * through accessors after loading a language. The English defaults built into the accessors are
 * obtained by loading German, which has no table, and must agree with the English table. Since
 * instances follow the current language, texts to be compared later are collected before the next
 * load.
 */
#include "catalogue_support.h"
#include "fixed_texts.h"

#include <QSet>

#include <span>
#include <stdexcept>

namespace velyn::test {
namespace {

using l10n::MessageKind;
using l10n::MessageTable;

// A set drops duplicates, so the size checks made on the result count distinct keys.
QSet<QString> keySet(std::span<const char* const> keys) {
    QSet<QString> set;
    for (const char* key : keys)
        set.insert(QString::fromLatin1(key));
    return set;
}

QSet<QString> keysOf(const MessageTable& table) {
    // Held in a local because begin and end must come from the same list; two calls to keys()
    // could give iterators into different temporaries.
    const QStringList keys = table.keys();
    return QSet<QString>(keys.begin(), keys.end());
}

// A missing key yields a visible marker rather than a null dereference, so the comparison fails
// with the key in its message. The language only selects the plural rule and doesn't choose the
// table.
QString entryText(const MessageTable& table, const QString& key, const QVariant& argument = {},
                  const QString& language = QStringLiteral("en")) {
    const l10n::MessageEntry* entry = table.find(key);
    return entry ? entry->evaluate(argument, language) : QStringLiteral("<missing %1>").arg(key);
}

TEST_F(CatalogueTest, EachTableHoldsExactlyItsLanguagesKeys) {
    const QSet<QString> all = keySet(kAllKeys);
    const QSet<QString> missing = keySet(kKeysMissingInJapaneseAndRussian);
    ASSERT_EQ(all.size(), 553);
    ASSERT_EQ(missing.size(), 52);
    // Equality of sets catches extra keys as well as absent ones. Japanese and Russian lack 52 of
    // the 553 keys, which leaves 501 when all of the missing ones are in the full list.
    EXPECT_EQ(keysOf(*table("en")), all);
    EXPECT_EQ(keysOf(*table("zh_CN")), all);
    EXPECT_EQ(keysOf(*table("ja")), all - missing);
    EXPECT_EQ(keysOf(*table("ru")), all - missing);
}

TEST_F(CatalogueTest, AKeyHasTheSameKindOfEntryInEveryTable) {
    // These sixteen keys need an argument before they give a text; any other key must be a fixed
    // text in all four tables.
    const QSet<QString> functions{"daysAgo",    "daysLeft",           "deleteMultipTip", "deleteTip",
                                  "details",    "emptyTip",           "existsTip",       "hoursAgo",
                                  "minutesAgo", "monthsAgo",          "nullTip",         "numberTip",
                                  "portTip",    "selectedCountTitle", "urlTip",          "yearsAgo"};
    for (const char* language : {"en", "zh_CN", "ja", "ru"}) {
        const MessageTable& messages = *table(language);
        for (const QString& key : messages.keys()) {
            EXPECT_EQ(messages.find(key)->takesArgument(), functions.contains(key))
                << language << " " << qPrintable(key);
            // A label in one language must be a label in the others, as the same accessor passes
            // the argument. Reading the English entry relies on that table holding every key of
            // the rest.
            EXPECT_EQ(messages.find(key)->kind() == MessageKind::label,
                      table("en")->find(key)->kind() == MessageKind::label)
                << language << " " << qPrintable(key);
        }
    }
}

TEST_F(CatalogueTest, TheAccessorsAreTheLookedUpKeys) {
    QSet<QString> expected = keySet(std::span<const char* const>(kAllKeys));
    QSet<QString> plainFixed;
    for (const FixedText& text : kFixedEnglish)
        plainFixed.insert(QString::fromLatin1(text.key));
    // Thirteen of the tables' sixteen functions have an accessor; deleteTip, deleteMultipTip and
    // selectedCountTitle are read only from the tables.
    const QSet<QString> withArgument{"minutesAgo", "hoursAgo",  "daysAgo", "monthsAgo", "yearsAgo",
                                     "emptyTip",   "existsTip", "details", "nullTip",   "daysLeft",
                                     "numberTip",  "portTip",   "urlTip"};
    // Keys with a fixed text but without an accessor, taken out before the comparison. A new
    // accessor for one of them means removing it from this set.
    const QSet<QString> notAccessors{"global", "direct", "ja", "ru", "zh_CN", "subscription"};
    const QSet<QString> accessors = (plainFixed - notAccessors) + withArgument;
    ASSERT_EQ(accessors.size(), 220);

    QSet<QString> actual;
    for (const AccessorProbe& probe : allAccessors())
        actual.insert(probe.key);
    // Fails both for an accessor that isn't expected and for an expected one that is gone.
    EXPECT_EQ(actual, accessors);
    EXPECT_TRUE(expected.contains(actual));
}

TEST_F(CatalogueTest, EveryAccessorsEnglishDefaultEqualsTheEnglishTable) {
    const std::vector<AccessorProbe> probes = allAccessors();
    // With no German table, each accessor has to answer with its built-in English text.
    const AppLocalizations withoutTable = load("de", "DE");
    QStringList defaults;
    // Must be finished before English is loaded: from then on withoutTable would read the English
    // table too.
    for (const AccessorProbe& probe : probes)
        defaults << probe.call(withoutTable);

    const AppLocalizations english = load("en", "US");
    // Makes sure the table really is in use; otherwise the loop would compare the defaults with
    // themselves.
    ASSERT_EQ(registry().currentTable(), table("en"));
    for (std::size_t i = 0; i < probes.size(); ++i)
        EXPECT_EQ(probes[i].call(english), defaults[static_cast<qsizetype>(i)]) << qPrintable(probes[i].key);

    // The plural accessors agree with the table for the singular and the other form alike.
    for (qint64 n : {0, 1, 2, 21}) {
        // The probes call counting accessors with 5 only, so the singular is checked here. The
        // switch to German and back is needed in each round, because both instances answer in
        // whichever language is current.
        load("de");
        const QString fallback = withoutTable.hoursAgo(n) + withoutTable.yearsAgo(n);
        load("en");
        EXPECT_EQ(english.hoursAgo(n) + english.yearsAgo(n), fallback) << n;
    }
}

TEST_F(CatalogueTest, EnglishTextsAreTheFixedOnes) {
    const AppLocalizations withoutTable = load("de");
    // Pairs accessors with fixed texts by key; an accessor without a fixed text is passed over.
    for (const AccessorProbe& probe : allAccessors()) {
        for (const FixedText& fixed : kFixedEnglish) {
            if (probe.key == QLatin1StringView(fixed.key)) {
                EXPECT_EQ(probe.call(withoutTable), QString::fromUtf16(fixed.text)) << fixed.key;
            }
        }
    }
    // The same texts again, this time from the table, which also reaches keys that have no
    // accessor, such as "global".
    for (const FixedText& fixed : kFixedEnglish)
        EXPECT_EQ(entryText(*table("en"), QString::fromLatin1(fixed.key)), QString::fromUtf16(fixed.text))
            << fixed.key;

    EXPECT_EQ(withoutTable.connectionIssueDesc(),
              "Unable to route traffic through the selected node. Please try the following:\n\n"
              "1. Switch to a different node\n2. Refresh your subscription\n3. Contact customer support");
    // Pins the straight apostrophe, which a typographic one would not match.
    EXPECT_TRUE(withoutTable.globalModeHelpBody().contains("won't open"));
    EXPECT_TRUE(withoutTable.tunModeHelpBody().contains("system's traffic"));
    EXPECT_TRUE(withoutTable.tunModeHelpBody().contains("don't need it"));
    EXPECT_EQ(withoutTable.subscriptionRefreshFailed(),
              "Couldn't refresh subscription. Using the last config for now.");
}

TEST_F(CatalogueTest, TranslatedTablesHoldTheFixedTextsExactly) {
    struct Language {
        const char* name;
        // A span lets the three lists differ in length and still share one loop.
        std::span<const FixedText> texts;
    };
    const Language languages[] = {{"zh_CN", kFixedChinese}, {"ja", kFixedJapanese}, {"ru", kFixedRussian}};
    for (const Language& language : languages) {
        for (const FixedText& fixed : language.texts)
            EXPECT_EQ(entryText(*table(language.name), QString::fromLatin1(fixed.key)),
                      QString::fromUtf16(fixed.text))
                << language.name << " " << fixed.key;
    }
    // Two keys share one Chinese text. If both were absent the check would still fail, as the
    // marker from entryText contains the key.
    EXPECT_EQ(entryText(*table("zh_CN"), "discovery"), entryText(*table("zh_CN"), "discoverNewVersion"));
}

// A translation that reads exactly like the English text is a forgotten translation, except where the
// product keeps the name itself.
TEST_F(CatalogueTest, TranslationsOfLookedUpKeysDifferFromEnglish) {
    struct Exception {
        const char* language;
        const char* key;
    };
    const Exception exceptions[] = {{"ja", "tun"}, {"ru", "tun"}};
    // Both parts must match: "tun" may equal the English text in Japanese and Russian, but not in
    // Chinese.
    const auto isException = [&](const char* language, const QString& key) {
        for (const Exception& e : exceptions) {
            if (QLatin1StringView(e.language) == QLatin1StringView(language) &&
                key == QLatin1StringView(e.key))
                return true;
        }
        return false;
    };

    const std::vector<AccessorProbe> probes = allAccessors();
    // This one instance serves for all languages, so its English texts are stored before the loop
    // below switches it.
    const AppLocalizations catalogue = load("en");
    QStringList english;
    for (const AccessorProbe& probe : probes)
        english << probe.call(catalogue);

    for (const char* language : {"zh_CN", "ja", "ru"}) {
        load(QString::fromLatin1(language));
        const MessageTable& translated = *table(language);
        for (std::size_t i = 0; i < probes.size(); ++i) {
            const AccessorProbe& probe = probes[i];
            // Without this skip, a key left out of the Japanese or Russian table would return the
            // English default and fail the comparison.
            if (!translated.find(probe.key))
                continue; // answers in English by design
            const QString text = probe.call(catalogue);
            if (isException(language, probe.key)) {
                // Exceptions have to equal the English text, so one that gets translated later
                // fails until it leaves the list.
                EXPECT_EQ(text, english[static_cast<qsizetype>(i)])
                    << language << " " << qPrintable(probe.key);
            } else {
                EXPECT_NE(text, english[static_cast<qsizetype>(i)])
                    << language << " " << qPrintable(probe.key);
            }
        }
        for (const char* mode : {"rule", "global", "direct"})
            EXPECT_NE(catalogue.lookupText(mode), entryText(*table("en"), mode)) << language << " " << mode;

        // Keys nothing looks up are translated too.
        for (const QString& key : translated.keys()) {
            // Entries that take an argument are left out, since entryText is called without one
            // here.
            if (!translated.find(key)->takesArgument() && !isException(language, key)) {
                EXPECT_NE(entryText(translated, key), entryText(*table("en"), key))
                    << language << " " << qPrintable(key);
            }
        }
    }
}

TEST_F(CatalogueTest, MessageFunctionsOfTheTables) {
    struct Case {
        const char* language;
        const char* key;
        // A QVariant carries the integers, doubles and strings of the cases in one field.
        QVariant argument;
        QString expected;
    };
    // A count of 1.0 must take the singular and print as "1", without decimals. The Russian
    // selectedCountTitle keeps one wording for 1 and 3, so it doesn't follow the plural rule as
    // hoursAgo and yearsAgo do.
    const Case cases[] = {
        {"en", "selectedCountTitle", 3, "3 items have been selected"},
        {"en", "portTip", "Port", "Port must be between 1024 and 49151"},
        {"en", "deleteTip", "profile", "Are you sure you want to delete the current profile?"},
        {"en", "deleteMultipTip", "rules", "Are you sure you want to delete the selected rules?"},
        {"en", "daysAgo", 1, "1 day ago"},
        {"en", "daysAgo", 1.0, "1 day ago"},
        {"en", "daysAgo", 0, "0 days ago"},
        {"en", "daysAgo", 21, "21 days ago"},
        {"zh_CN", "selectedCountTitle", 3, "已选择 3 项"},
        {"zh_CN", "daysAgo", 1, "1 天前"},
        {"zh_CN", "nullTip", "日志", "暂无日志"},
        {"zh_CN", "deleteTip", "配置", "确定删除当前配置吗？"},
        {"zh_CN", "deleteMultipTip", "规则", "确定删除选中的规则吗？"},
        {"zh_CN", "portTip", "混合端口", "混合端口 必须在 1024 到 49151 之间"},
        {"ja", "selectedCountTitle", 3, "3 項目が選択されています"},
        {"ja", "nullTip", "ログ", "まだログはありません"},
        {"ja", "portTip", "ポート", "ポート は 1024 から 49151 の間でなければなりません"},
        {"ru", "selectedCountTitle", 1, "Выбрано 1 элементов"},
        {"ru", "selectedCountTitle", 3, "Выбрано 3 элементов"},
        {"ru", "details", "соединения", "Детали соединения"},
        {"ru", "yearsAgo", 5, "5 лет назад"},
        {"ru", "hoursAgo", 3, "3 часа назад"},
        {"ru", "minutesAgo", 1, "1 минута назад"},
    };
    for (const Case& c : cases) {
        // The language goes in twice, once for the table and once for the plural rule. With
        // entryText's default of "en", the Russian 3 would not reach the "few" form that "3 часа
        // назад" needs.
        EXPECT_EQ(entryText(*table(c.language), QString::fromLatin1(c.key), c.argument,
                            QString::fromLatin1(c.language)),
                  c.expected)
            << c.language << " " << c.key;
    }
}

TEST_F(CatalogueTest, ACountingMessageRefusesANonNumber) {
    const l10n::MessageEntry* daysAgo = table("en")->find(u"daysAgo");
    // Stops the test if the key is absent, because the next line dereferences the entry.
    ASSERT_NE(daysAgo, nullptr);
    // Text is not turned into a number or printed as it stands; the entry throws, so callers have
    // to pass a numeric QVariant.
    EXPECT_THROW(daysAgo->evaluate(QVariant(QStringLiteral("three")), QStringLiteral("en")),
                 std::invalid_argument);
}

TEST_F(CatalogueTest, TheTimeAndErrorTextsOfTheLowerLayersAreReachable) {
    const AppLocalizations chinese = load("zh", "CN");
    // The free function needs no instance handed down: once a language is loaded, code anywhere in
    // the process gets its texts this way.
    EXPECT_EQ(appLocalizations().justNow(), "刚刚");
    EXPECT_EQ(appLocalizations().minutesAgo(3), "3 分钟前");
    EXPECT_EQ(appLocalizations().unknownNetworkError(), "未知网络错误");
    EXPECT_EQ(appLocalizations().networkException(), "网络异常，请检查连接后重试");
    EXPECT_EQ(appLocalizations().cacheCorrupt(), "缓存已损坏，是否清空？");
    EXPECT_EQ(appLocalizations().tip(), "提示");
    EXPECT_EQ(chinese.yearsAgo(2), "2 年前");
}

} // namespace
} // namespace velyn::test
