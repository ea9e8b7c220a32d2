/*
 * Drives the application settings page through its rows and compares the page with the stored
 * AppSettingProps. Data goes both ways: a click on a row or its switch changes one boolean in the
 * setting, and a change made directly in the provider shows up in the switches. The static table
 * rows() ties each row's name, title and subtitle to a pointer to its field, which lets the tests
 * walk all rows with one loop. A test has to call openPage before it uses page or switchOf.
 */
#include "views/settings/settings_fixture.h"

#include "settings/application/application_setting_view.h"
#include "widgets/list/list_item.h"

#include <QAbstractButton>

namespace velyn::test {
namespace {

class ApplicationSettingViewTest : public SettingsTest {
protected:
    ApplicationSettingView* openPage() { return page = addPage<ApplicationSettingView>(); }
    // The switch at the end of a row.
    QAbstractButton* switchOf(const QString& row) const {
        // Null comes back both for an unknown row and for a row whose trailing widget is missing
        // or is no button, since qobject_cast passes null through.
        ListItem* item = page->row(row);
        return item ? qobject_cast<QAbstractButton*>(item->trailing()) : nullptr;
    }

    ApplicationSettingView* page = nullptr;
};

TEST_F(ApplicationSettingViewTest, AFreshInstallationShowsTheTenRowsWithTheirDefaults) {
    openPage();
    const QStringList titles{
        QStringLiteral("Minimize on exit"),  QStringLiteral("Auto launch"),
        QStringLiteral("SilentLaunch"),      QStringLiteral("AutoRun"),
        QStringLiteral("Tab animation"),     QStringLiteral("Logcat"),
        QStringLiteral("Auto close connections"), QStringLiteral("Only statistics proxy"),
        QStringLiteral("Show node type"),    QStringLiteral("Auto check updates"),
    };
    // Has to hold before the loop, which indexes titles by the row's position; an extra row would
    // read past the end of the list.
    ASSERT_EQ(ApplicationSettingView::rows().size(), std::size_t(titles.size()));
    for (std::size_t i = 0; i < ApplicationSettingView::rows().size(); ++i) {
        const ApplicationSettingView::Row& row = ApplicationSettingView::rows()[i];
        ListItem* item = page->row(QString::fromLatin1(row.name));
        ASSERT_NE(item, nullptr) << row.name;
        EXPECT_EQ(row.title(), titles[int(i)]);
        // Gathers the text of every label inside the row, at any depth, so the checks below don't
        // depend on where the title and subtitle sit.
        const QStringList texts = [&] {
            QStringList all;
            for (const QLabel* label : item->findChildren<QLabel*>())
                all << label->text();
            return all;
        }();
        EXPECT_TRUE(texts.contains(titles[int(i)])) << row.name;
        EXPECT_TRUE(texts.contains(row.subtitle())) << row.name;
    }
    // The values follow the order of the titles above, so true stands for Minimize on exit, Tab
    // animation, Auto close connections and Auto check updates.
    EXPECT_EQ(page->shownValues(), (QList<bool>{true, false, false, false, true, false, true, false, false, true}));
    ASSERT_NE(switchOf(QStringLiteral("autoLaunch")), nullptr);
    EXPECT_FALSE(switchOf(QStringLiteral("autoLaunch"))->isChecked());
}

TEST_F(ApplicationSettingViewTest, ThePageHoldsTheTenSwitchRowsAndNothingElse) {
    openPage();
    const QList<ListItem*> items = page->findChildren<ListItem*>();
    EXPECT_EQ(items.size(), 10);
    // Together with the count of ten, this rules out a row that opens something instead of
    // switching.
    for (ListItem* item : items)
        EXPECT_NE(qobject_cast<QAbstractButton*>(item->trailing()), nullptr)
            << item->objectName().toStdString();
    // Both object names and visible texts are checked, so a text scale or hotkeys entry is noticed
    // even if only one of the two is present.
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("textScale")), nullptr);
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("hotkeys")), nullptr);
    QStringList texts;
    for (const QLabel* label : page->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_FALSE(texts.contains(QStringLiteral("Text scale")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Hotkeys")));
}

TEST_F(ApplicationSettingViewTest, EachRowFlipsOnlyItsOwnFieldFromTheTextOrTheSwitch) {
    // Gives fields that have no row here a value before the page opens. The comparisons below
    // cover the whole struct, so a row that wrote back a fresh or stale copy would be noticed by
    // losing these.
    fake.container.notifier(appSettingProvider).update([](AppSettingProps p) {
        p.locale = QStringLiteral("zh");
        p.developerMode = true;
        p.dashboardWidgets = {DashboardWidget::memoryInfo};
        return p;
    });
    openPage();
    for (const ApplicationSettingView::Row& row : ApplicationSettingView::rows()) {
        SCOPED_TRACE(row.name);
        // Taken anew for each row, so a row is measured against the state just before its own
        // click.
        const AppSettingProps before = appSetting();
        ListItem* item = page->row(QString::fromLatin1(row.name));
        // The row's text, away from the switch.
        QTest::mouseClick(item, Qt::LeftButton, Qt::NoModifier, QPoint(30, item->height() / 2));
        flush();
        AppSettingProps expected = before;
        // The row's field is a pointer to a member, so this flips just that boolean in the copy.
        // For autoLaunch stored as false, expected differs from before in autoLaunch being true
        // and in nothing else.
        expected.*row.field = !(before.*row.field);
        EXPECT_EQ(appSetting(), expected);
        EXPECT_EQ(switchOf(QString::fromLatin1(row.name))->isChecked(), expected.*row.field);

        // The switch itself flips it back.
        click(switchOf(QString::fromLatin1(row.name)));
        // The two clicks cancel out, so the next row starts from the same setting.
        EXPECT_EQ(appSetting(), before);
    }
}

TEST_F(ApplicationSettingViewTest, AChangeMadeElsewhereShowsAtOnce) {
    openPage();
    // The tray's launch-at-login item, say.
    fake.container.notifier(appSettingProvider).update([](AppSettingProps p) {
        p.autoLaunch = true;
        p.openLogs = true;
        return p;
    });
    EXPECT_TRUE(switchOf(QStringLiteral("autoLaunch"))->isChecked());
    EXPECT_TRUE(switchOf(QStringLiteral("openLogs"))->isChecked());
    // Against the defaults, only the second and sixth values have turned true, the positions of
    // Auto launch and Logcat.
    EXPECT_EQ(page->shownValues(), (QList<bool>{true, true, false, false, true, true, true, false, false, true}));
}

} // namespace
} // namespace velyn::test
