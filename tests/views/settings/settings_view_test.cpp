#include "views/settings/settings_fixture.h"

#include "settings/application/application_setting_view.h"
#include "settings/picker_sheet.h"
#include "widgets/navigator.h"
#include "widgets/sheets.h"

#include <QAccessible>
#include <QLabel>

namespace velyn::test {
namespace {

using namespace std::chrono_literals;

class SettingsViewTest : public SettingsTest {
protected:
    // Needs openView() first. A missing title is reported here and returned as null, which click()
    // then refuses.
    SettingsTile* tile(const QString& title) const {
        SettingsTile* found = view->tile(title);
        EXPECT_NE(found, nullptr) << title.toStdString();
        return found;
    }
    // Taps the version label `n` times, `gap` apart on the wall clock.
    void tapVersion(int n, std::chrono::milliseconds gap) {
        for (int i = 0; i < n; ++i) {
            // The gap lies between taps only, so six taps one second apart span five seconds. A
            // caller that taps again afterwards has to advance the clock itself, or the next tap
            // falls on the same instant.
            if (i > 0)
                wallClock.advanceMillis(gap.count());
            click(view->versionLabel());
        }
    }
    // Looked up afresh on each call, and null once the sheet has closed.
    PickerSheet* picker() const { return find<PickerSheet>(QStringLiteral("pickerSheet")); }
    // Picks a row of the open picker sheet and lets it close.
    void pick(int row) {
        // The first settle lets a sheet that is still sliding in come to rest before its row is
        // clicked, the last one lets it close.
        settle();
        ASSERT_NE(picker(), nullptr);
        click(picker()->findChild<QWidget*>(QStringLiteral("pickerRow%1").arg(row)));
        settle();
    }
    // The tile must exist, as it is used unchecked. A tile without a subtitle reads as an empty
    // string.
    QString subtitleOf(const QString& title) const { return view->tile(title)->subtitle().value_or(QString()); }
};

TEST_F(SettingsViewTest, TheCardsHoldEveryTileInOrderWithTheirSubtitles) {
    openView();
    struct Row {
        const char* title;
        const char* subtitle; // none: no chevron
    };
    const Row rows[] = {
        {"Subscriptions", "Manage VPN profiles"},
        {"Route Rules", "Custom routing rules"},
        {"Resources", "GeoIP, GeoSite databases"},
        {"Connections", "Active connection monitoring"},
        {"Requests", "DNS & HTTP request logs"},
        {"General Config", "Ports, IPv6, log level"},
        {"Application", "Auto-launch, minimize behavior"},
        {"诊断日志", "出问题时查看 / 导出错误记录"},
        {"Appearance", "Dark"},
        {"Language", "System"},
        {"Telegram Support", "Get help and updates"},
        {"Log out", nullptr},
    };
    const QList<SettingsTile*> tiles = view->tiles();
    // Fatal, because the loop below uses the row numbers as indexes into the tiles.
    ASSERT_EQ(tiles.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].title);
        EXPECT_EQ(tiles[int(i)]->title(), QString::fromUtf8(rows[i].title));
        // Compared as optionals, so a row without a subtitle must have none at all, and an empty
        // string would fail.
        EXPECT_EQ(tiles[int(i)]->subtitle(), rows[i].subtitle ? std::optional(QString::fromUtf8(rows[i].subtitle))
                                                               : std::nullopt);
        EXPECT_EQ(tiles[int(i)]->hasChevron(), rows[i].subtitle != nullptr);
    }
    // The base for the developer card, which adds an eighth section once it is switched on.
    EXPECT_EQ(view->sectionCount(), 7);
    EXPECT_FALSE(view->showsDeveloperCard());
    EXPECT_EQ(tile(QStringLiteral("Log out"))->data().titleColor, QColor(0xFFB54B3E));
    EXPECT_EQ(view->versionLabel()->text(), QStringLiteral("Velyn v1.4.2"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("settingsTitle"))->text(), QStringLiteral("Settings"));
}

TEST_F(SettingsViewTest, SevenTapsOneSecondApartTurnDeveloperModeOnOnce) {
    openView();
    tapVersion(6, 1s);
    EXPECT_FALSE(appSetting().developerMode);
    EXPECT_TRUE(fake.messages.isEmpty());
    // tapVersion() does not advance after its last tap. This second keeps the rhythm, and the
    // click after it is the seventh.
    wallClock.advanceMillis(1000);
    click(view->versionLabel());
    EXPECT_TRUE(appSetting().developerMode);
    EXPECT_EQ(fake.messages, QStringList{QStringLiteral("Developer mode is enabled.")});
    EXPECT_TRUE(view->showsDeveloperCard());
    EXPECT_EQ(view->sectionCount(), 8);
    ASSERT_NE(view->tile(QStringLiteral("Raw subscription source")), nullptr);
    EXPECT_EQ(subtitleOf(QStringLiteral("Raw subscription source")),
              QStringLiteral("View the raw content of the current subscription"));

    // Once on, more taps say nothing.
    tapVersion(10, 500ms);
    EXPECT_EQ(fake.messages.size(), 1);
    EXPECT_TRUE(appSetting().developerMode);
}

TEST_F(SettingsViewTest, APauseLongerThanTwoSecondsStartsTheCountAgain) {
    openView();
    tapVersion(6, 300ms);
    wallClock.advanceMillis(3000);
    click(view->versionLabel());
    // The late tap is not lost: it counts as the first of a new round.
    EXPECT_EQ(view->versionLabel()->count(), 1);
    EXPECT_FALSE(appSetting().developerMode);
    // One tap already counts, and six more make seven. The step comes first because tapVersion()
    // adds no gap before its first tap.
    wallClock.advanceMillis(300);
    tapVersion(6, 300ms);
    EXPECT_TRUE(appSetting().developerMode);
}

TEST_F(SettingsViewTest, AGapOfExactlyTwoSecondsKeepsTheCountAndOneMicrosecondMoreResetsIt) {
    struct Case {
        qint64 gapMicros;
        bool unlocks;
    };
    for (const Case& c : {Case{2'000'000, true}, Case{2'000'001, false}}) {
        SCOPED_TRACE(c.gapMicros);
        // The first case ends with the mode on, so it is switched off again. The view is rebuilt
        // as well, because the tap count lives in its version label.
        fake.container.notifier(appSettingProvider).update([](AppSettingProps p) {
            p.developerMode = false;
            return p;
        });
        delete view;
        openView();
        for (int i = 0; i < 7; ++i) {
            // Set in microseconds because the limit is tested to the last one. With 2'000'001
            // between taps each one starts a new round, so seven taps never get past a count of
            // one.
            if (i > 0)
                wallClock.setMicros(wallClock.nowMicros() + c.gapMicros);
            click(view->versionLabel());
        }
        EXPECT_EQ(appSetting().developerMode, c.unlocks);
    }
}

TEST_F(SettingsViewTest, TheLanguagePickerStoresTheChoiceAndTheTileShowsIt) {
    openView();
    click(tile(QStringLiteral("Language")));
    settle();
    ASSERT_NE(picker(), nullptr);
    EXPECT_EQ(find<QLabel>(QStringLiteral("pickerHeading"))->text(), QStringLiteral("Language"));
    QStringList labels;
    for (const PickerSheet::Row& row : picker()->rows())
        labels << row.label;
    EXPECT_EQ(labels, (QStringList{QStringLiteral("System Default"), QStringLiteral("English"),
                                   QStringLiteral("Chinese")}));
    // The language in force is the marked row: none stored is the system's.
    const auto marked = [this] {
        QList<int> rows;
        for (int i = 0; i < picker()->rows().size(); ++i)
            if (picker()->rows()[i].checked)
                rows << i;
        return rows;
    };
    EXPECT_EQ(marked(), QList<int>{0});

    struct Case {
        int row;
        std::optional<QString> stored;
        QString subtitle;
    };
    // The system row comes last on purpose: it is in force at the start, and only after another
    // choice does picking it show that the stored language is cleared to none.
    const Case cases[] = {
        {1, QStringLiteral("en"), QStringLiteral("en")},
        {2, QStringLiteral("zh"), QStringLiteral("zh")},
        {0, std::nullopt, QStringLiteral("System")},
    };
    const AppSettingProps before = appSetting();
    int inForce = 0;
    for (const Case& c : cases) {
        // The sheet opened above serves the first round, and later rounds open their own.
        if (picker() == nullptr) {
            click(tile(QStringLiteral("Language")));
            settle();
        }
        EXPECT_EQ(marked(), QList<int>{inForce});
        pick(c.row);
        inForce = c.row;
        EXPECT_EQ(picker(), nullptr) << "the sheet closes";
        EXPECT_EQ(appSetting().locale, c.stored);
        // Putting the earlier language back into the new settings must give the old value again.
        // With "en" stored, for instance, the locale is reset to none and every other field has to
        // match.
        EXPECT_EQ(with(appSetting(), &AppSettingProps::locale, before.locale), before) << "nothing else changes";
        // The catalogue stays the test's: the view's own texts are the English ones.
        EXPECT_EQ(subtitleOf(QStringLiteral("Language")), c.subtitle);
    }

    // A language stored elsewhere reads as stored.
    fake.container.notifier(appSettingProvider).update([](AppSettingProps p) {
        p.locale = QStringLiteral("ja");
        return p;
    });
    // The tile follows the container itself, not only choices made in its own picker, and shows a
    // code the picker does not offer as it is.
    EXPECT_EQ(subtitleOf(QStringLiteral("Language")), QStringLiteral("ja"));
}

TEST_F(SettingsViewTest, TheThemePickerMarksTheCurrentModeAndStoresTheChoice) {
    openView();
    click(tile(QStringLiteral("Appearance")));
    settle();
    ASSERT_NE(picker(), nullptr);
    const QList<PickerSheet::Row> rows = picker()->rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].label, QStringLiteral("System"));
    EXPECT_EQ(rows[1].label, QStringLiteral("Light"));
    EXPECT_EQ(rows[2].label, QStringLiteral("Dark"));
    EXPECT_FALSE(rows[0].checked);
    EXPECT_FALSE(rows[1].checked);
    EXPECT_TRUE(rows[2].checked) << "dark is the default";
    // Read as one radio group named by the sheet's heading, the mode in force checked.
    QAccessibleInterface* group =
        QAccessible::queryAccessibleInterface(picker()->findChild<QWidget*>(QStringLiteral("pickerRow0")))->parent();
    // The row's accessible parent is taken, so this is the group around the rows and not a row.
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), picker()->findChild<QLabel*>(QStringLiteral("pickerHeading"))->text());
    ASSERT_EQ(group->childCount(), 3);
    EXPECT_TRUE(group->child(2)->state().checked);
    EXPECT_FALSE(group->child(0)->state().checked);

    pick(1);
    EXPECT_EQ(fake.container.read(themeSettingProvider).themeMode, ThemeMode::light);
    EXPECT_EQ(subtitleOf(QStringLiteral("Appearance")), QStringLiteral("Light"));

    // Choosing the current mode again stores the same value and only closes the sheet.
    click(tile(QStringLiteral("Appearance")));
    settle();
    EXPECT_TRUE(picker()->rows()[1].checked);
    pick(1);
    // Both choices reach the service, since the view does not filter out a choice that changes
    // nothing.
    EXPECT_EQ(fake.events.filter(QStringLiteral("setThemeMode")),
              (QStringList{QStringLiteral("setThemeMode=light"), QStringLiteral("setThemeMode=light")}));
    EXPECT_EQ(subtitleOf(QStringLiteral("Appearance")), QStringLiteral("Light"));

    // Dismissed: nothing stored.
    click(tile(QStringLiteral("Appearance")));
    settle();
    // Closes the sheet without a choice, so the number of calls must stay at the two made above.
    overlay->topLayer()->dismiss();
    settle();
    EXPECT_EQ(fake.events.filter(QStringLiteral("setThemeMode")).size(), 2);
}

TEST_F(SettingsViewTest, TheSupportTileOpensTheBackendsLinkOrTheBuiltInOneAndNothingElse) {
    const QString builtIn = QString::fromLatin1(kBuiltInSupportLink);
    struct Case {
        const char* name;
        std::optional<Json> info;
        QString opened; // empty: nothing opened
    };
    // Without client information, without the link or with an empty one, the built-in link is
    // used. A link that is present but of another kind than web or the messaging scheme is refused
    // with a message and not replaced by the built-in one: "t.me/velyn" has no scheme and opens
    // nothing.
    const Case cases[] = {
        {"no client information", std::nullopt, builtIn},
        {"no group link", Json::object(), builtIn},
        {"an empty group link", Json{{"tg_group_url", ""}}, builtIn},
        {"a web link", Json{{"tg_group_url", "https://t.me/velyn_group"}}, QStringLiteral("https://t.me/velyn_group")},
        {"the messaging scheme", Json{{"tg_group_url", "tg://resolve?domain=velyn"}},
         QStringLiteral("tg://resolve?domain=velyn")},
        {"a local file", Json{{"tg_group_url", "file:///etc/passwd"}}, QString()},
        {"a script", Json{{"tg_group_url", "javascript:alert(1)"}}, QString()},
        {"no scheme", Json{{"tg_group_url", "t.me/velyn"}}, QString()},
    };
    openView();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.opened.clear();
        fake.messages.clear();
        fake.clientInfo = c.info ? std::optional<ClientInfo>(ClientInfo(*c.info)) : std::nullopt;
        click(tile(QStringLiteral("Telegram Support")));
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(fake.opened.isEmpty());
            EXPECT_EQ(fake.messages, QStringList{QStringLiteral("无法打开链接")});
        } else {
            EXPECT_EQ(fake.opened, QStringList{c.opened});
            EXPECT_TRUE(fake.messages.isEmpty());
        }
    }
}

TEST_F(SettingsViewTest, LogOutSignsOutOnTheFirstTap) {
    openView();
    click(tile(QStringLiteral("Log out")));
    // Read right after the click, without settling: no dialog stands between the tap and the call.
    // The whole list is compared, so any other recorded event would fail too.
    EXPECT_EQ(fake.events, QStringList{QStringLiteral("logout")});
}

TEST_F(SettingsViewTest, PageTilesPushTheOtherScreensPagesOrAPlaceholder) {
    struct Case {
        const char* tile;
        const char* page;
    };
    const Case cases[] = {
        {"Resources", "resourcesPage"}, {"Connections", "connectionsPage"}, {"Requests", "requestsPage"},
        {"General Config", "configPage"}, {"诊断日志", "logsPage"},
    };
    openView();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tile);
        click(tile(QString::fromUtf8(c.tile)));
        settle();
        // The cast gives null both when nothing is on top and when the top layer is not a page,
        // and the check below catches either.
        auto* layer = qobject_cast<PageLayer*>(overlay->topLayer());
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->page()->objectName(), QString::fromLatin1(c.page));
        layer->handleBack();
        settle();
        // The page must be gone before the next case, since an overlay layer left open would cover
        // the tiles.
        EXPECT_EQ(overlay->topLayer(), nullptr);
    }

    // Without the other screens, a neutral page stands in.
    delete view;
    // Has to come before openView(), because the page functions are filled in or left out when the
    // services are built.
    fake.withPages = false;
    openView();
    click(tile(QStringLiteral("Connections")));
    settle();
    auto* layer = qobject_cast<PageLayer*>(overlay->topLayer());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->page()->objectName(), QStringLiteral("placeholderPage"));
}

TEST_F(SettingsViewTest, TheApplicationTileOpensTheApplicationSettings) {
    openView();
    click(tile(QStringLiteral("Application")));
    settle();
    auto* layer = qobject_cast<PageLayer*>(overlay->topLayer());
    ASSERT_NE(layer, nullptr);
    EXPECT_NE(qobject_cast<ApplicationSettingView*>(layer->page()), nullptr);
}

TEST_F(SettingsViewTest, ThePageGoingWhileASheetIsOpenLeavesNothingBehind) {
    openView();
    click(tile(QStringLiteral("Appearance")));
    settle();
    ASSERT_NE(picker(), nullptr);
    // Deleted while its picker is open, as when the page is torn down under a sheet. The pointer
    // is cleared so that nothing in the test reaches the dead view.
    delete view;
    view = nullptr;
    flush();
    // The sheet outlives the view: choosing in it stores nothing through the gone view.
    click(picker()->findChild<QWidget*>(QStringLiteral("pickerRow1")));
    settle();
    // Dark is the value from before the click: had the choice of row 1 been carried out, light
    // would be stored.
    EXPECT_EQ(fake.container.read(themeSettingProvider).themeMode, ThemeMode::dark);
}

} // namespace
} // namespace velyn::test
