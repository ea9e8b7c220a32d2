/*
 * Exercises loading a language and everything that follows from it: which table is chosen, what is
 * answered when a table or key is absent, plural forms, change notifications and lookup through a
 * QObject tree. Loading changes one process-wide current language, and AppLocalizations instances
 * answer from that rather than from the language they were loaded with. The order of load calls
 * inside a test therefore matters, and an instance obtained earlier speaks the language loaded
 * last. The tests watch the registry's names, table pointers and resolution count to tell a real
 * switch from a reused one.
 */
#include "catalogue_support.h"

#include "l10n/app_localization_delegate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSignalSpy>

#include <stdexcept>

namespace velyn::test {
namespace {

TEST_F(CatalogueTest, BeforeAnyLoadNothingIsRegisteredAndTheProcessWideInstanceIsUnusable) {
    // The current name has a value before any load, yet that alone registers no table, so the
    // process-wide accessor still throws.
    EXPECT_EQ(registry().currentLanguageName(), "en_US");
    EXPECT_FALSE(registry().exists());
    EXPECT_THROW(appLocalizations(), std::logic_error);
}

TEST_F(CatalogueTest, SelectsTheTableByLocaleName) {
    struct Case {
        MessageLocale locale;
        const char* currentName;
        const char* table; // nullptr: no table answers
    };
    // Case and separator are normalised first, so zh-cn finds zh_CN. English, Japanese and Russian
    // then fall back from a region to the language, as en_GB does to en. Chinese has a table under
    // zh_CN only, so zh, zh_TW and zh_Hans_CN find none. An empty country counts as no country.
    const Case cases[] = {
        {localeOf("zh", "CN"), "zh_CN", "zh_CN"},
        {localeOf("zh", "cn"), "zh_CN", "zh_CN"},
        {localeOf("zh-cn"), "zh_CN", "zh_CN"},
        {localeOf("zh_cn"), "zh_CN", "zh_CN"},
        {localeOf("zh"), "zh", nullptr},
        {localeOf("zh", "TW"), "zh_TW", nullptr},
        {localeOf("zh", "CN", "Hans"), "zh_Hans_CN", nullptr},
        {localeOf("en", "US"), "en_US", "en"},
        {localeOf("en-us"), "en_US", "en"},
        {localeOf("en", "GB"), "en_GB", "en"},
        {localeOf("en"), "en", "en"},
        {localeOf("en", ""), "en", "en"},
        {localeOf("en", "", "Latn"), "en", "en"},
        {localeOf("ja"), "ja", "ja"},
        {localeOf("ja", "JP"), "ja_JP", "ja"},
        {localeOf("ru", "RU"), "ru_RU", "ru"},
        {localeOf("ru", "UA"), "ru_UA", "ru"},
        {localeOf("fr", "FR"), "fr_FR", nullptr},
        {localeOf("iw", "IL"), "he_IL", nullptr},
    };
    for (const Case& c : cases) {
        // Starts each case with nothing registered, so a table left by the case before can't
        // answer for this one.
        AppLocalizations::resetForTests();
        AppLocalizations::load(c.locale);
        const QString name = QString::fromLatin1(c.currentName);
        EXPECT_EQ(registry().currentLanguageName(), name);
        // Compares pointers: the registry must hand out the very table that findExact returns, and
        // null where no table answers.
        EXPECT_EQ(registry().currentTable(), c.table ? table(c.table) : nullptr) << c.currentName;
    }
}

TEST_F(CatalogueTest, ChineseAnswersInChineseAndPlainZhFallsBackToEnglishDefaults) {
    const AppLocalizations chinese = load("zh", "CN");
    EXPECT_EQ(chinese.home(), "首页");
    EXPECT_EQ(chinese.stop(), "暂停");
    EXPECT_EQ(chinese.lookupText("rule"), "规则");
    EXPECT_EQ(chinese.lookupText("global"), "全局");
    EXPECT_EQ(chinese.lookupText("direct"), "直连");

    // The zh_CN table has been loaded just before, but plain zh must not borrow it.
    const AppLocalizations plainZh = load("zh");
    EXPECT_EQ(registry().currentLanguageName(), "zh");
    EXPECT_EQ(plainZh.home(), "Home");
    EXPECT_EQ(plainZh.stop(), "Stop");
    EXPECT_EQ(plainZh.lookupText("rule"), "rule");
    EXPECT_EQ(plainZh.portTip("Mixed Port"), "Mixed Port must be between 1024 and 49151");
}

TEST_F(CatalogueTest, PlainZhAloneRegistersNothing) {
    load("zh");
    // A load that finds no table still sets the current name, but leaves the registry empty.
    EXPECT_FALSE(registry().exists());
    EXPECT_TRUE(registry().registeredNames().isEmpty());
    // The result tells whether a table was found for the name: none for zh_TW, one for zh-cn once
    // it is normalised to zh_CN.
    EXPECT_FALSE(l10n::initializeMessages(QStringLiteral("zh_TW")));
    EXPECT_TRUE(l10n::initializeMessages(QStringLiteral("zh-cn")));
}

TEST_F(CatalogueTest, EnglishTableAnswersForAnyEnglishRegion) {
    const AppLocalizations english = load("en", "US");
    EXPECT_EQ(registry().currentLanguageName(), "en_US");
    EXPECT_EQ(english.port(), "Port");
    EXPECT_EQ(english.lookupText("global"), "Global");
    EXPECT_EQ(english.daysLeft(3), "3 days left");

    // Unlike an accessor, lookupText has no English default to fall back on: without a table it
    // returns the key itself, hence the lower-case "global".
    const AppLocalizations none = load("fr");
    EXPECT_EQ(none.lookupText("global"), "global");
}

TEST_F(CatalogueTest, JapaneseAndRussianAnswerMissingKeysInEnglish) {
    const AppLocalizations japanese = load("ja");
    // The Japanese table has no entry for this key, so the accessor's English default shows
    // through while its neighbours stay Japanese.
    EXPECT_EQ(japanese.home(), "Home");
    EXPECT_EQ(japanese.settings(), "設定");
    EXPECT_EQ(japanese.daysLeft(7), "7 days left");

    const AppLocalizations russian = load("ru", "RU");
    EXPECT_EQ(russian.daysLeft(7), "7 days left");
    EXPECT_EQ(russian.connectionIssue(), "Connection Issue");
    EXPECT_EQ(russian.settings(), "Настройки");
    EXPECT_EQ(russian.details("X"), "Детали X");
}

TEST_F(CatalogueTest, SwitchingLanguagesBuildsEachTableOnceAndMovesEveryInstance) {
    const AppLocalizations first = load("zh", "CN");
    // Kept as a reference across the switches below; the last check of the test requires that the
    // object never moves.
    const AppLocalizations& processWide = appLocalizations();
    const l10n::MessageTable* chineseTable = registry().registeredTable(QStringLiteral("zh_CN"));
    EXPECT_EQ(processWide.show(), "显示");

    load("ja");
    // This instance was loaded as Chinese but now answers in Japanese, because instances carry no
    // language of their own.
    EXPECT_EQ(first.show(), "表示");
    EXPECT_EQ(processWide.show(), "表示");

    load("zh", "CN");
    EXPECT_EQ(processWide.show(), "显示");
    // Coming back to Chinese must find the table registered the first time, not a second copy.
    EXPECT_EQ(registry().registeredTable(QStringLiteral("zh_CN")), chineseTable);
    EXPECT_EQ(chineseTable, table("zh_CN"));
    QStringList names = registry().registeredNames();
    // Sorted because the order of registeredNames is not part of what is being checked.
    names.sort();
    EXPECT_EQ(names, QStringList({"ja", "zh_CN"}));
    EXPECT_EQ(&appLocalizations(), &processWide);
}

TEST_F(CatalogueTest, SwitchingBackToARegisteredLanguageRegistersNothingNew) {
    load("en");
    load("zh", "CN");
    load("en");
    QStringList names = registry().registeredNames();
    names.sort();
    EXPECT_EQ(names, QStringList({"en", "zh_CN"}));
    EXPECT_EQ(registry().registeredTable(QStringLiteral("en")), table("en"));
}

TEST_F(CatalogueTest, RepeatedLookupsReuseTheLastResolution) {
    const AppLocalizations catalogue = load("ru", "RU");
    catalogue.show();
    // Taken after one lookup, so the table for ru_RU is already resolved; the two lookups of other
    // keys that follow must not raise the count.
    const int afterFirst = registry().resolutionCount();
    catalogue.stop();
    catalogue.tip();
    EXPECT_EQ(registry().resolutionCount(), afterFirst);

    load("ja", "JP");
    EXPECT_EQ(catalogue.show(), "表示");
    // The switch and the first lookup after it cost exactly one new resolution between them.
    EXPECT_EQ(registry().resolutionCount(), afterFirst + 1);
}

TEST_F(CatalogueTest, EnglishPluralsUseTheSingularOnlyForOne) {
    const AppLocalizations english = load("en", "US");
    EXPECT_EQ(english.daysAgo(1), "1 day ago");
    // 21 is in the list because it ends in 1: Russian gives it the singular, English must not.
    for (qint64 n : {0, 2, 5, 21})
        EXPECT_EQ(english.daysAgo(n), QString::number(n) + " days ago");
    EXPECT_EQ(english.minutesAgo(1), "1 minute ago");
    EXPECT_EQ(english.hoursAgo(3), "3 hours ago");
    EXPECT_EQ(english.monthsAgo(1), "1 month ago");
    EXPECT_EQ(english.yearsAgo(2), "2 years ago");
}

TEST_F(CatalogueTest, WithoutATableTheEnglishFormsFollowTheCurrentLanguagesRule) {
    const AppLocalizations plainZh = load("zh"); // no table, Chinese rule
    // The Chinese rule has no singular category, yet a count of exactly 1 still takes the English
    // "one" text.
    EXPECT_EQ(plainZh.minutesAgo(1), "1 minute ago");
    for (qint64 n : {0, 2, 21})
        EXPECT_EQ(plainZh.minutesAgo(n), QString::number(n) + " minutes ago");
}

TEST_F(CatalogueTest, ChineseAndJapaneseHaveOneFormForEveryCount) {
    const AppLocalizations chinese = load("zh", "CN");
    EXPECT_EQ(chinese.daysAgo(1), "1 天前");
    EXPECT_EQ(chinese.daysAgo(5), "5 天前");
    EXPECT_EQ(chinese.monthsAgo(2), "2 个月前");
    EXPECT_EQ(chinese.daysLeft(3), "剩余 3 天");

    const AppLocalizations japanese = load("ja");
    EXPECT_EQ(japanese.daysAgo(1), "1日前");
    EXPECT_EQ(japanese.daysAgo(5), "5日前");
    EXPECT_EQ(japanese.monthsAgo(3), "3ヶ月前");
}

TEST_F(CatalogueTest, RussianPluralsTakeTheFormOfTheCountsCategory) {
    const AppLocalizations russian = load("ru", "RU");
    struct Case {
        qint64 n;
        const char* days;
        const char* hours;
        const char* minutes;
        const char* months;
        const char* years;
    };
    // The last digit picks the form, unless the last two digits are 11 to 14. So 21 and 101 go
    // with 1, and 22 and 104 go with 2, but 11 and 111 (111 mod 100 = 11) take the same form as 5.
    // Zero and 20 do so as well.
    const Case cases[] = {
        {0, "дней", "часов", "минут", "месяцев", "лет"},   {1, "день", "час", "минута", "месяц", "год"},
        {2, "дня", "часа", "минуты", "месяца", "года"},    {5, "дней", "часов", "минут", "месяцев", "лет"},
        {11, "дней", "часов", "минут", "месяцев", "лет"},  {21, "день", "час", "минута", "месяц", "год"},
        {22, "дня", "часа", "минуты", "месяца", "года"},   {25, "дней", "часов", "минут", "месяцев", "лет"},
        {111, "дней", "часов", "минут", "месяцев", "лет"}, {3, "дня", "часа", "минуты", "месяца", "года"},
        {4, "дня", "часа", "минуты", "месяца", "года"},    {12, "дней", "часов", "минут", "месяцев", "лет"},
        {14, "дней", "часов", "минут", "месяцев", "лет"},  {20, "дней", "часов", "минут", "месяцев", "лет"},
        {101, "день", "час", "минута", "месяц", "год"},    {104, "дня", "часа", "минуты", "месяца", "года"},
    };
    // Builds the whole sentence from the number and the inflected word, so {21, "день"} expects
    // "21 день назад".
    const auto expected = [](qint64 n, const char* word) {
        return QString::number(n) + u' ' + QString::fromUtf8(word) + QStringLiteral(" назад");
    };
    for (const Case& c : cases) {
        EXPECT_EQ(russian.daysAgo(c.n), expected(c.n, c.days));
        EXPECT_EQ(russian.hoursAgo(c.n), expected(c.n, c.hours));
        EXPECT_EQ(russian.minutesAgo(c.n), expected(c.n, c.minutes));
        EXPECT_EQ(russian.monthsAgo(c.n), expected(c.n, c.months));
        EXPECT_EQ(russian.yearsAgo(c.n), expected(c.n, c.years));
    }
}

TEST_F(CatalogueTest, LabelMessagesPlaceTheirLabel) {
    const AppLocalizations english = load("en");
    EXPECT_EQ(english.portTip("Mixed Port"), "Mixed Port must be between 1024 and 49151");
    EXPECT_EQ(english.nullTip("Logs"), "No Logs yet");
    // The label may itself come from the catalogue: value() supplies the word placed in the middle
    // of the sentence.
    EXPECT_EQ(english.existsTip(english.value()), "Current Value already exists");
    EXPECT_EQ(english.emptyTip(english.key()), "Key cannot be empty");
    EXPECT_EQ(english.numberTip("Interval"), "Interval must be a number");
    EXPECT_EQ(english.urlTip("Test url"), "Test url must be a url");
    EXPECT_EQ(english.details("Connection"), "Connection details");

    const AppLocalizations chinese = load("zh", "CN");
    EXPECT_EQ(chinese.portTip(chinese.mixedPort()), "混合端口 必须在 1024 到 49151 之间");
    EXPECT_EQ(chinese.nullTip("日志"), "暂无日志");
    EXPECT_EQ(chinese.existsTip("值"), "值当前已存在");

    const AppLocalizations japanese = load("ja");
    // The label's place depends on the language: the English text has it after "No", the Japanese
    // one in mid-sentence.
    EXPECT_EQ(japanese.nullTip("ログ"), "まだログはありません");
    EXPECT_EQ(japanese.portTip("ポート"), "ポート は 1024 から 49151 の間でなければなりません");
}

TEST_F(CatalogueTest, ALanguageChangeIsAnnounced) {
    // Installed on the application object, the filter sees events for the objects of the main
    // thread. Returning false lets each event travel on to its receiver.
    struct LanguageChangeCounter : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            count += event->type() == QEvent::LanguageChange;
            return false;
        }
    } counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    // The spy has to exist before the first load, since it records only signals emitted after its
    // construction.
    QSignalSpy spy(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged);

    load("zh", "CN");
    load("zh", "CN"); // the same language again: nothing to refresh
    load("en", "US");

    // Removed before the ASSERT, which would leave the function early on failure.
    QCoreApplication::instance()->removeEventFilter(&counter);
    // Three loads give two announcements, because the repeated zh_CN changes nothing. ASSERT is
    // needed as the next lines index both entries.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), "zh_CN");
    EXPECT_EQ(spy.at(1).at(0).toString(), "en_US");
    EXPECT_EQ(counter.count, 2);
}

TEST_F(CatalogueTest, DelegateSupportsEveryLocaleOfItsLanguages) {
    const AppLocalizationDelegate delegate;
    EXPECT_EQ(AppLocalizationDelegate::supportedLocales(),
              QList<MessageLocale>({localeOf("en"), localeOf("ja"), localeOf("ru"), localeOf("zh", "CN")}));
    // Support is decided by language alone: zh_TW is accepted although no table answers for it and
    // its texts come out in English.
    EXPECT_TRUE(delegate.isSupported(localeOf("zh", "TW")));
    EXPECT_TRUE(delegate.isSupported(localeOf("zh")));
    EXPECT_TRUE(delegate.isSupported(localeOf("en", "AU")));
    EXPECT_TRUE(delegate.isSupported(localeOf("ru", "BY")));
    EXPECT_FALSE(delegate.isSupported(localeOf("iw")));
    EXPECT_FALSE(delegate.isSupported(localeOf("fr", "FR")));
    // A second delegate of the same type gives no reason to load the texts again.
    EXPECT_FALSE(delegate.shouldReload(AppLocalizationDelegate()));

    EXPECT_EQ(delegate.load(localeOf("ja")).settings(), "設定");
    // Loading through the delegate switches the process-wide language just as a direct load does.
    EXPECT_EQ(registry().currentLanguageName(), "ja");
}

TEST_F(CatalogueTest, ViewContextsReachTheCatalogueOfTheirScope) {
    // Declaration order matters: the children on the stack are destroyed before root and detach
    // from it, so root deletes only the scope, which is on the heap and owned by it.
    QObject root;
    QObject child(&root);
    QObject grandChild(&child);
    QObject outsider;
    auto* scope = new LocalizationScope(localeOf("zh", "CN"), &root);

    // The search climbs the parents from grandChild through child to root, where the scope hangs
    // as another child.
    ASSERT_TRUE(AppLocalizations::maybeOf(&grandChild).has_value());
    EXPECT_EQ(AppLocalizations::of(&grandChild).settings(), "设置");
    // Outside a scope, maybeOf answers with an empty optional, while of treats the same situation
    // as an error and throws.
    EXPECT_FALSE(AppLocalizations::maybeOf(&outsider).has_value());
    EXPECT_THROW(AppLocalizations::of(&outsider), std::logic_error);

    // Changing the scope's locale also moves the registry's current language, not just the texts
    // seen below this root.
    scope->setLocale(localeOf("en", "US"));
    EXPECT_EQ(AppLocalizations::of(&child).settings(), "Settings");
    EXPECT_EQ(registry().currentLanguageName(), "en_US");
}

} // namespace
} // namespace velyn::test
