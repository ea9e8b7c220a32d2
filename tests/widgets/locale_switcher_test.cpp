/*
 * Checks a pill button that opens a language menu, the stored setting that both show and change,
 * and a helper that picks between an English and a Chinese text. The fixture owns a provider
 * container with a chosen starting setting, and the switchers are built on that container. A test
 * either writes the setting and looks at the pill and the menu rows, or clicks a row and reads the
 * setting back. The text tests use no container: they load a locale into shared state and reset it
 * afterwards.
 */
#include "l10n/app_localizations.h"
#include "locale_switcher.h"
#include "state/settings_providers.h"

#include <QAccessible>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace velyn {
namespace {

const LocaleSwitcher::Colors kColors{Qt::black, Qt::gray, Qt::lightGray};

// An empty optional stands for "follow the system"; the other fields keep their defaults.
AppSettingProps settingsWithLocale(std::optional<QString> locale) {
    AppSettingProps settings;
    settings.locale = std::move(locale);
    return settings;
}

class LocaleSwitcherTest : public testing::Test {
protected:
    // The default argument lets plain tests start from default settings, while a derived fixture
    // passes its own. GoogleTest builds a new fixture for each test, so no stored choice carries
    // over.
    explicit LocaleSwitcherTest(AppSettingProps settings = {})
        : m_container({appSettingProvider.overrideWithValue(std::move(settings))}) {}

    void open(LocaleSwitcher& switcher) {
        // The size has to be set before the click, because the click's position is taken from the
        // widget's own rectangle.
        switcher.resize(switcher.sizeHint());
        switcher.show();
        QTest::mouseClick(&switcher, Qt::LeftButton, {}, switcher.rect().center());
    }

    // Gives an empty list while no menu is open. Callers index the result, so they rely on it
    // being in menu order.
    static QList<LocaleMenuRow*> rows(const LocaleSwitcher& switcher) {
        return switcher.menu() ? switcher.menu()->findChildren<LocaleMenuRow*>() : QList<LocaleMenuRow*>();
    }

    ProviderContainer m_container;
};

TEST_F(LocaleSwitcherTest, ThePillAndTheMenuShowTheStoredChoice) {
    struct Case {
        std::optional<QString> stored;
        QString shortLabel;
        QList<bool> ticks; // 跟随系统, English, 简体中文
    };
    const Case cases[] = {
        {std::nullopt, QStringLiteral("A"), {true, false, false}},
        {QStringLiteral("en"), QStringLiteral("EN"), {false, true, false}},
        {QStringLiteral("zh"), QStringLiteral("中"), {false, false, true}},
        // A language the menu does not offer, stored by other means: shown as "A", nothing ticked.
        {QStringLiteral("ja"), QStringLiteral("A"), {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("none")).toStdString());
        // Set before the switcher is built, so this covers the state read at construction; a
        // change under a living switcher has its own test.
        m_container.notifier(appSettingProvider).setState(settingsWithLocale(c.stored));
        LocaleSwitcher switcher(m_container, kColors);
        EXPECT_EQ(switcher.currentChoice().shortLabel, c.shortLabel);
        open(switcher);
        ASSERT_NE(switcher.menu(), nullptr);
        EXPECT_TRUE(switcher.menu()->isVisible());
        QList<bool> ticks;
        QStringList labels;
        for (const LocaleMenuRow* row : rows(switcher)) {
            ticks << row->isTicked();
            labels << row->choice().menuLabel;
            EXPECT_EQ(row->height(), 48);
        }
        // Also catches an empty row list, for which the loop above would check nothing.
        EXPECT_EQ(labels, (QStringList{"跟随系统", "English", "简体中文"}));
        EXPECT_EQ(ticks, c.ticks);
    }
}

TEST_F(LocaleSwitcherTest, TheTooltipNamesTheMenu) {
    LocaleSwitcher switcher(m_container, kColors);
    EXPECT_EQ(switcher.toolTip(), QStringLiteral("语言"));
}

TEST_F(LocaleSwitcherTest, ThePillFollowsAChangeMadeElsewhere) {
    LocaleSwitcher switcher(m_container, kColors);
    // Taken while the pill shows "A". The wider "EN" must then give a larger hint, which shows
    // that the size follows the label.
    const QSize followSystem = switcher.sizeHint();
    m_container.notifier(appSettingProvider).setState(settingsWithLocale(QStringLiteral("en")));
    EXPECT_EQ(switcher.currentChoice().shortLabel, QStringLiteral("EN"));
    EXPECT_GT(switcher.sizeHint().width(), followSystem.width());
}

class LocaleChoosingTest : public LocaleSwitcherTest {
protected:
    // Static because it is called for the base constructor's argument, before this object exists.
    // It fills fields besides the locale, so that the comparison after a choice covers them too.
    static AppSettingProps stored() {
        AppSettingProps settings = settingsWithLocale(QStringLiteral("zh"));
        settings.autoRun = true;
        settings.closeConnections = false;
        settings.testUrl = QStringLiteral("https://probe.example/204");
        settings.showTrayTitle = false;
        return settings;
    }

    LocaleChoosingTest()
        : LocaleSwitcherTest(stored()) {}
};

TEST_F(LocaleChoosingTest, ChoosingAnEntryStoresItsCodeAndNothingElse) {
    struct Case {
        int row;
        std::optional<QString> code;
    };
    // The order makes each click a real change: the setting goes from "zh" to "en", to none and
    // back to "zh".
    for (const Case& c :
         {Case{1, QStringLiteral("en")}, Case{0, std::nullopt}, Case{2, QStringLiteral("zh")}}) {
        LocaleSwitcher switcher(m_container, kColors);
        open(switcher);
        const QList<LocaleMenuRow*> menuRows = rows(switcher);
        ASSERT_EQ(menuRows.size(), 3);
        QTest::mouseClick(menuRows[c.row], Qt::LeftButton, {}, menuRows[c.row]->rect().center());

        // Built afresh from the starting settings, not from the container, so a field altered in
        // an earlier round would still show.
        AppSettingProps expected = stored();
        expected.locale = c.code;
        EXPECT_EQ(m_container.read(appSettingProvider), expected) << "row " << c.row;
        EXPECT_EQ(switcher.menu(), nullptr) << "the menu closes on a choice";
    }
}

// The open menu as a screen reader finds it: a menu whose items carry the labels and the tick of the stored
// choice, and act as a tap does; the pill stays a named button while its menu is open.
TEST_F(LocaleChoosingTest, TheOpenMenuIsInTheTreeWithItsItemsAndTheTick) {
    LocaleSwitcher switcher(m_container, kColors);
    open(switcher);
    ASSERT_NE(switcher.menu(), nullptr);
    QAccessibleInterface* pill = QAccessible::queryAccessibleInterface(&switcher);
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->role(), QAccessible::Button);
    EXPECT_EQ(pill->text(QAccessible::Name), QStringLiteral("语言"));

    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(switcher.menu());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    ASSERT_EQ(menu->childCount(), 3);
    QStringList names;
    QList<bool> checked;
    for (int i = 0; i < menu->childCount(); ++i) {
        QAccessibleInterface* item = menu->child(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::MenuItem);
        EXPECT_FALSE(item->state().invisible) << i;
        names << item->text(QAccessible::Name);
        checked << bool(item->state().checked);
    }
    EXPECT_EQ(names, (QStringList{"跟随系统", "English", "简体中文"}));
    EXPECT_EQ(checked, (QList<bool>{false, false, true}));

    // Presses "English" without any mouse event; the result must be the same as for a click, with
    // the code stored and the menu closed.
    QAccessibleActionInterface* press = menu->child(1)->actionInterface();
    ASSERT_NE(press, nullptr);
    press->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(m_container.read(appSettingProvider).locale, std::optional<QString>(QStringLiteral("en")));
    EXPECT_EQ(switcher.menu(), nullptr) << "the menu closes on a choice";
}

class PreLoginTextTest : public testing::TestWithParam<std::pair<MessageLocale, bool>> {
protected:
    // The loaded locale is static state that outlives the test object, so a later test would
    // otherwise inherit it.
    void TearDown() override { AppLocalizations::resetForTests(); }
};

TEST_P(PreLoginTextTest, ChineseOnlyUnderAChineseLocale) {
    const auto& [locale, chinese] = GetParam();
    AppLocalizations::load(locale);
    EXPECT_EQ(preLoginT(QStringLiteral("Sign in"), QStringLiteral("登录")),
              chinese ? QStringLiteral("登录") : QStringLiteral("Sign in"));
}

// The language code alone decides: "zh" gives Chinese with or without a script or region, and
// other languages, "ja" included, fall back to English.
INSTANTIATE_TEST_SUITE_P(Locales, PreLoginTextTest,
                         testing::Values(std::pair{MessageLocale{"zh", std::nullopt, "CN"}, true},
                                         std::pair{MessageLocale{"zh", std::nullopt, std::nullopt}, true},
                                         std::pair{MessageLocale{"zh", "Hant", "TW"}, true},
                                         std::pair{MessageLocale{"ja", std::nullopt, std::nullopt}, false},
                                         std::pair{MessageLocale{"ru", std::nullopt, "RU"}, false},
                                         std::pair{MessageLocale{"en", std::nullopt, "US"}, false}));

} // namespace
} // namespace velyn
