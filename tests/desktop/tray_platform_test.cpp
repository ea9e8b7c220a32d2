/*
 * Checks two small adapters with real Qt objects. The tray turns plain menu items into QActions
 * and hands a chosen item to its listener; the connectivity manager passes a signal's kinds to a
 * callback for as long as it exists. No menu is opened: the test triggers the actions directly.
 */
#include "desktop/connectivity_manager.h"
#include "desktop_ui/system_tray.h"

#include "qt_print.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

namespace {

// The tray only reports the chosen item, and running its action is left to the listener. If the
// tray ran it as well, the count in the test below would be 2.
struct RecordingListener final : velyn::TrayListener {
    void onTrayMenuItemClick(const velyn::TrayMenuItem& item) override {
        chosen << item.label;
        // The check items are made with an empty action, which cannot be called.
        if (item.action)
            item.action();
    }
    QStringList chosen;
};

} // namespace

TEST(SystemTray, MenuShowsTheItemsAsPlainTextAndReportsChoices) {
    using velyn::TrayMenuItem;
    velyn::SystemTray tray([](const QString&) { return QIcon(); });
    RecordingListener listener;
    tray.setListener(&listener);
    int ran = 0;
    tray.setContextMenu(
        {TrayMenuItem::plain(QStringLiteral("Show"), [&] { ++ran; }),
         TrayMenuItem::check(QStringLiteral("Rule"), true, {}), TrayMenuItem::separator(),
         TrayMenuItem::group(QStringLiteral("<b>Proxy</b>"),
                             {TrayMenuItem::check(QStringLiteral("Tom & Jerry"), false, {})})});

    const QList<QAction*> actions = tray.menu()->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Show"));
    EXPECT_FALSE(actions[0]->isCheckable());
    EXPECT_TRUE(actions[1]->isCheckable());
    EXPECT_TRUE(actions[1]->isChecked());
    EXPECT_TRUE(actions[2]->isSeparator());
    ASSERT_NE(actions[3]->menu(), nullptr);
    EXPECT_EQ(actions[3]->text(), QStringLiteral("<b>Proxy</b>"));
    // value(0) gives null for an empty submenu, so the next check can end the test before the
    // pointer is used.
    QAction* node = actions[3]->menu()->actions().value(0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(), QStringLiteral("Tom && Jerry")); // shown as "Tom & Jerry", not as a mnemonic

    actions[0]->trigger();
    node->trigger();
    EXPECT_EQ(ran, 1);
    // The listener gets the item's own label with one ampersand, not the doubled text of the
    // action.
    EXPECT_EQ(listener.chosen, (QStringList{"Show", "Tom & Jerry"}));

    tray.setTitle(QStringLiteral("1 KB/s"));
    EXPECT_EQ(tray.title(), QStringLiteral("1 KB/s"));
    tray.destroy();
}

TEST(ConnectivityManager, PassesChangesWhileItLives) {
    velyn::ConnectivitySource source;
    // Declared outside the inner scope so that it outlives the manager and can show whether a late
    // signal still arrives.
    QList<QList<velyn::ConnectivityKind>> seen;
    {
        velyn::ConnectivityManager manager(source, [&](const auto& kinds) { seen << kinds; });
        emit source.changed({velyn::ConnectivityKind::wifi, velyn::ConnectivityKind::vpn});
        emit source.changed({velyn::ConnectivityKind::none});
    }
    // The manager is gone by now, so this change must not become a third entry.
    emit source.changed({velyn::ConnectivityKind::ethernet});
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0],
              (QList<velyn::ConnectivityKind>{velyn::ConnectivityKind::wifi, velyn::ConnectivityKind::vpn}));
    EXPECT_EQ(seen[1], QList<velyn::ConnectivityKind>{velyn::ConnectivityKind::none});
}
