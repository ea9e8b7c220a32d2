/*
 * Drives a real tray, and in the last test a real manager, between two recording fakes. A test
 * fills a TrayState, awaits an update with it, and reads back what the platform fake was handed,
 * either as flat text lines or by finding one item and running its action. Selection forms a loop:
 * choosing a node writes the controller's map, and the next update reads that map to place the
 * tick. The loaded language is global state, so the fixture sets and resets it around each test.
 */
#include "desktop/tray.h"
#include "desktop/tray_manager.h"
#include "l10n/app_localizations.h"

#include "qt_print.h"
#include "support/async.h"

#include <gtest/gtest.h>

using velyn::Group;
using velyn::Mode;
using velyn::TrayMenuItem;
using velyn::TrayState;
using velyn::test::await;
using velyn::test::spinUntil;
using namespace std::chrono_literals;

namespace {

// Logs each operation as one line of text in call order, so a test can compare a whole sequence
// with one list. The one piece of behaviour beyond logging is the selection map.
class FakeTrayController final : public velyn::TrayController {
public:
    QCoro::Task<void> showWindow() override { return note(QStringLiteral("show")); }
    QCoro::Task<void> updateStart() override { return note(QStringLiteral("updateStart")); }
    QCoro::Task<void> updateSpeedStatistics() override { return note(QStringLiteral("speedStatistics")); }
    QCoro::Task<void> changeMode(Mode mode) override {
        return note(QStringLiteral("changeMode ") + velyn::enumQName(mode));
    }
    // Not a coroutine: the log and the map are both up to date when it returns. Choosing node B of
    // group Proxy is expected to log "select Proxy/B" here before "changeProxy Proxy/B".
    void updateCurrentSelectedMap(const QString& group, const QString& proxy) override {
        calls << QStringLiteral("select %1/%2").arg(group, proxy);
        selected[group] = proxy;
    }
    QCoro::Task<void> changeProxy(const QString& group, const QString& proxy) override {
        return note(QStringLiteral("changeProxy %1/%2").arg(group, proxy));
    }
    QCoro::Task<void> updateTun() override { return note(QStringLiteral("tun")); }
    QCoro::Task<void> updateSystemProxy() override { return note(QStringLiteral("systemProxy")); }
    QCoro::Task<void> updateAutoLaunch() override { return note(QStringLiteral("autoLaunch")); }
    QCoro::Task<void> handleExit() override { return note(QStringLiteral("exit")); }
    std::optional<QString> selectedProxyName(const QString& group) const override {
        // A group without an entry answers nullopt, not an empty name, and then none of its nodes
        // is ticked.
        if (!selected.contains(group))
            return std::nullopt;
        return selected.value(group);
    }

    QStringList calls;
    QHash<QString, QString> selected;

private:
    // Takes the text by value, since a coroutine keeps its parameters in its own frame and a
    // reference would stay tied to the caller's temporary.
    QCoro::Task<void> note(QString call) {
        calls << call;
        co_return;
    }
};

// Keeps the last value of each setter. The texts start as null strings, which compare equal to
// empty ones.
class FakeTrayPlatform final : public velyn::TrayPlatform {
public:
    void setIcon(const QString& path) override { icon = path; }
    void setToolTip(const QString& text) override { toolTip = text; }
    void setContextMenu(const QList<TrayMenuItem>& items) override {
        menu = items;
        // The stored menu cannot show whether an equal menu was sent again; the count can.
        ++menusSent;
    }
    void setTitle(const QString& text) override { title = text; }
    void popUpContextMenu() override { ++popUps; }
    void destroy() override { destroyed = true; }
    // Not owned. The manager must be registered here once it is constructed, and tests deliver
    // tray events through this pointer.
    void setListener(velyn::TrayListener* l) override { listener = l; }

    QString icon, toolTip, title;
    QList<TrayMenuItem> menu;
    int menusSent = 0;
    int popUps = 0;
    bool destroyed = false;
    velyn::TrayListener* listener = nullptr;
};

// The menu as text lines: "-" for separators, "[x]"/"[ ]" for check items, "> " for submenus.
QStringList describe(const QList<TrayMenuItem>& items, const QString& indent = {}) {
    QStringList lines;
    for (const TrayMenuItem& item : items) {
        // The kind alone decides the form, so the disabled flag never shows in the text and needs
        // its own check.
        switch (item.kind) {
        case TrayMenuItem::Kind::separator:
            lines << indent + QStringLiteral("-");
            break;
        case TrayMenuItem::Kind::plain:
            lines << indent + item.label;
            break;
        case TrayMenuItem::Kind::check:
            lines << indent + (item.checked ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + item.label;
            break;
        case TrayMenuItem::Kind::submenu:
            lines << indent + QStringLiteral("> ") + item.label;
            // Each level adds two spaces, so a ticked node A in a top-level group reads "  [x] A".
            lines << describe(item.submenu, indent + QStringLiteral("  "));
            break;
        }
    }
    return lines;
}

Group group(const char* name, std::initializer_list<const char*> nodes) {
    Group g;
    g.name = QString::fromUtf8(name);
    for (const char* node : nodes) {
        velyn::Proxy proxy;
        proxy.name = QString::fromUtf8(node);
        proxy.type = QStringLiteral("Shadowsocks");
        g.all << proxy;
    }
    return g;
}

// Depth first: an item's own label is tested before its submenu, and the first match wins. The
// result points into the given list, so a pointer into platform.menu must not be kept across the
// next update.
const TrayMenuItem* find(const QList<TrayMenuItem>& items, const QString& label) {
    for (const TrayMenuItem& item : items) {
        if (item.label == label)
            return &item;
        if (const TrayMenuItem* inner = find(item.submenu, label))
            return inner;
    }
    return nullptr;
}

class TrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs after the members are built, so the tray and its labels exist before this test's
        // language is loaded and cannot have taken their texts from it at construction.
        velyn::AppLocalizations::resetForTests();
        velyn::AppLocalizations::load(velyn::MessageLocale{QStringLiteral("en"), {}, {}});
    }
    void TearDown() override { velyn::AppLocalizations::resetForTests(); }

    FakeTrayController controller;
    FakeTrayPlatform platform;
    velyn::CatalogueTrayLabels labels;
    QStringList copied;
    // Declared last because it is handed the objects above: it is built after them and destroyed
    // before them. The callback takes the place of the clipboard.
    velyn::Tray tray{platform, controller, labels, [this](const QString& text) { copied << text; }};
};

} // namespace

TEST_F(TrayTest, StoppedWithoutGroups) {
    TrayState state;
    state.port = 7890;
    await(tray.update({}, state));
    EXPECT_EQ(platform.icon, QStringLiteral("assets/images/icon/status_1.png"));
    EXPECT_EQ(platform.toolTip, QStringLiteral("Velyn"));
    EXPECT_EQ(platform.title, QString());
    // With nothing running and no groups, the submenus and the TUN and System proxy items are
    // absent, and no doubled separator marks their place. Rule is ticked although the test sets no
    // mode, so it is the default.
    EXPECT_EQ(
        describe(platform.menu),
        (QStringList{"Show", "[ ] Start", "[ ] Speed statistics", "-", "[x] Rule", "[ ] Global", "[ ] Direct",
                     "-", "[ ] Auto launch", "Copying environment variables", "-", "Exit"}));
    // Compares both ways: a disabled clickable item fails, and so does an enabled separator.
    for (const TrayMenuItem& item : platform.menu)
        EXPECT_EQ(item.disabled, item.kind == TrayMenuItem::Kind::separator);
}

TEST_F(TrayTest, RunningWithTwoGroups) {
    TrayState state;
    state.isStart = true;
    state.mode = Mode::global;
    state.tunEnable = true;
    state.autoLaunch = true;
    state.showTrayTitle = true;
    state.groups = {group("GLOBAL", {"Tokyo", "<b>Osaka</b>"}), group("Auto", {"HK 01", "HK 02", "SG"})};
    // The tick comes from here and not from the state. GLOBAL has an entry, so its second node is
    // ticked; Auto has none, so its three nodes stay clear; Other is not among the state's groups
    // and adds nothing.
    controller.selected = {{"GLOBAL", "<b>Osaka</b>"}, {"Other", "x"}};
    velyn::Traffic traffic;
    traffic.up = 2048;
    traffic.down = 1024 * 1024;

    await(tray.update(traffic, state));

    // The start item changes its label to Stop but keeps an empty box. The tick on Speed
    // statistics follows showTrayTitle, and the markup in a node name comes through unchanged.
    EXPECT_EQ(describe(platform.menu), (QStringList{"Show",
                                                    "[ ] Stop",
                                                    "[x] Speed statistics",
                                                    "-",
                                                    "[ ] Rule",
                                                    "[x] Global",
                                                    "[ ] Direct",
                                                    "-",
                                                    "> GLOBAL",
                                                    "  [ ] Tokyo",
                                                    "  [x] <b>Osaka</b>",
                                                    "> Auto",
                                                    "  [ ] HK 01",
                                                    "  [ ] HK 02",
                                                    "  [ ] SG",
                                                    "-",
                                                    "[x] TUN",
                                                    "[ ] System proxy",
                                                    "-",
                                                    "[x] Auto launch",
                                                    "Copying environment variables",
                                                    "-",
                                                    "Exit"}));
    EXPECT_EQ(platform.title, traffic.trayTitle());
    // The line above compares with the same formatter, so it would also hold if both texts were
    // empty.
    EXPECT_FALSE(platform.title.isEmpty());
}

TEST_F(TrayTest, ItemsCallTheirOperations) {
    TrayState state;
    state.isStart = true;
    state.port = 7890;
    state.groups = {group("Proxy", {"A", "B"})};
    await(tray.update({}, state));
    // Runs the action held by the item, without the platform listener. A failed ASSERT_NE leaves
    // only this lambda, so a missing label is reported before the null pointer is used.
    const auto choose = [&](const char* label) {
        const TrayMenuItem* item = find(platform.menu, QString::fromUtf8(label));
        ASSERT_NE(item, nullptr) << label;
        item->action();
    };
    for (const char* label :
         {"Show", "Stop", "Speed statistics", "Global", "TUN", "System proxy", "Auto launch", "Exit"})
        choose(label);
    choose("B");
    choose("Copying environment variables");
    // Eight labels log one entry each and B logs two, which makes 10; copying goes to the copied
    // list instead.
    ASSERT_TRUE(spinUntil([&] { return controller.calls.size() == 10; }, 1s));
    EXPECT_EQ(controller.calls,
              (QStringList{"show", "updateStart", "speedStatistics", "changeMode global", "tun",
                           "systemProxy", "autoLaunch", "exit", "select Proxy/B", "changeProxy Proxy/B"}));
    EXPECT_EQ(copied, QStringList{QStringLiteral("export all_proxy=http://127.0.0.1:7890")});

    // The rebuilt menu ticks the new choice.
    await(tray.update({}, state));
    EXPECT_TRUE(find(platform.menu, QStringLiteral("B"))->checked);
    EXPECT_FALSE(find(platform.menu, QStringLiteral("A"))->checked);
}

// One tray object lives through the change of language, which proves that an update looks its
// labels up afresh.
TEST_F(TrayTest, LabelsFollowTheLanguage) {
    TrayState state;
    await(tray.update({}, state));
    EXPECT_EQ(platform.menu.first().label, QStringLiteral("Show"));
    velyn::AppLocalizations::load(velyn::MessageLocale{QStringLiteral("ru"), {}, {}});
    await(tray.update({}, state));
    EXPECT_EQ(describe(platform.menu).mid(0, 7),
              (QStringList{"Показать", "[ ] Старт", "[ ] Статистика скорости", "-", "[x] Правило",
                           "[ ] Глобальный", "[ ] Прямой"}));
    EXPECT_EQ(platform.menu.last().label, QStringLiteral("Выход"));
}

TEST_F(TrayTest, ManagerRebuildsOnChangesAndAnswersClicks) {
    int updates = 0;
    int activations = 0;
    velyn::TrayManager manager(
        platform, tray, controller, [&] { ++updates; }, [&] { ++activations; });
    ASSERT_EQ(platform.listener, &manager);

    // A default state still counts as a change when it is the first one reported. Three reports
    // therefore give two updates: the first, and the one with the new mode.
    TrayState state;
    manager.onTrayStateChanged(state);
    manager.onTrayStateChanged(state); // equal: nothing
    state.mode = Mode::direct;
    manager.onTrayStateChanged(state);
    EXPECT_EQ(updates, 2);

    velyn::TrayTitleState title;
    title.showTrayTitle = true;
    title.traffic.up = 5000;
    manager.onTrayTitleStateChanged(title);
    ASSERT_TRUE(spinUntil([&] { return platform.title == title.traffic.trayTitle(); }, 1s));
    // The traffic stays at 5000, so only the switch can empty the title.
    title.showTrayTitle = false;
    manager.onTrayTitleStateChanged(title);
    ASSERT_TRUE(spinUntil([&] { return platform.title.isEmpty(); }, 1s));
    EXPECT_EQ(platform.menusSent, 0); // the title alone never re-sends the menu

    // Between them the three events must open the window, pop the menu up once, run the item's own
    // action and report one activation.
    platform.listener->onTrayIconMouseDown();
    platform.listener->onTrayIconRightMouseDown();
    platform.listener->onTrayMenuItemClick(
        TrayMenuItem::plain(QStringLiteral("x"), [&] { controller.calls << "chosen"; }));
    ASSERT_TRUE(spinUntil([&] { return controller.calls.contains(QStringLiteral("show")); }, 1s));
    EXPECT_EQ(platform.popUps, 1);
    EXPECT_TRUE(controller.calls.contains(QStringLiteral("chosen")));
    EXPECT_EQ(activations, 1);

    await(tray.destroy());
    EXPECT_TRUE(platform.destroyed);
}
