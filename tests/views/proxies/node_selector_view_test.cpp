#include "views/proxies/node_selector_fixture.h"

#include "support/accessibility_events.h"
#include "widgets/accessibility/focus_ring.h"

#include <QAccessible>

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>

namespace velyn::test {
namespace {

// A subscription as it comes: notices at the head of the main group, an automatic group, and a node that
// only GLOBAL lists.
QList<Group> subscriptionGroups() {
    return {
        selectorGroup(QStringLiteral("GLOBAL"),
                      {leafNode(QStringLiteral("DIRECT"), QStringLiteral("Direct")),
                       leafNode(QStringLiteral("Proxy"), QStringLiteral("Selector")), leafNode(QStringLiteral("HK 01")),
                       leafNode(QStringLiteral("US Only-Global"))}),
        selectorGroup(QStringLiteral("Proxy"),
                      {leafNode(QStringLiteral("官网 velyn.example")), leafNode(QStringLiteral("剩余流量：12G 订阅")),
                       leafNode(QStringLiteral("Auto"), QStringLiteral("URLTest")), leafNode(QStringLiteral("HK 01")),
                       leafNode(QStringLiteral("HK 02")), leafNode(QStringLiteral("JP 01")),
                       leafNode(QStringLiteral("REJECT"), QStringLiteral("Reject"))}),
        selectorGroup(QStringLiteral("Auto"), {leafNode(QStringLiteral("HK 02")), leafNode(QStringLiteral("SG 01"))},
                      GroupType::URLTest),
    };
}

class NodeSelector : public NodeSelectorTest {
protected:
    void SetUp() override {
        NodeSelectorTest::SetUp();
        setGroups(subscriptionGroups());
    }
};

TEST_F(NodeSelector, ShowsNoticesAsRowsAndEveryLeafOnceAsATile) {
    NodeSelectorView* sheet = open();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("auto"), QStringLiteral("notice: 官网 velyn.example"),
                                   QStringLiteral("notice: 剩余流量：12G 订阅"), QStringLiteral("HK 01"),
                                   QStringLiteral("HK 02"), QStringLiteral("JP 01"), QStringLiteral("SG 01"),
                                   QStringLiteral("US Only-Global")}));
    EXPECT_EQ(sheet->countLabel()->text(), QStringLiteral("5 nodes"));
    // Notices and groups are never tested; DIRECT and REJECT are, GLOBAL in its place.
    ASSERT_EQ(services.tested.size(), 1);
    EXPECT_EQ(services.tested.front(),
              (QStringList{QStringLiteral("DIRECT"), QStringLiteral("HK 01"), QStringLiteral("US Only-Global"),
                           QStringLiteral("HK 02"), QStringLiteral("JP 01"), QStringLiteral("REJECT"),
                           QStringLiteral("SG 01")}));
    // A notice takes no tap: nothing is picked and the sheet stays.
    clickRow(1);
    tick(std::chrono::milliseconds(400));
    EXPECT_FALSE(closed);
    EXPECT_TRUE(services.switches.isEmpty());
}

TEST_F(NodeSelector, RefreshesTheSubscriptionThenTestsEveryNodeAndShowsTheResults) {
    services.refreshGate.emplace();
    services.testGate.emplace();
    NodeSelectorView* sheet = open();
    EXPECT_EQ(services.events, QStringList{QStringLiteral("refreshSubscriptionManually")});
    EXPECT_TRUE(sheet->isTesting()) << "testing from the moment it opens";
    EXPECT_FALSE(sheet->testButton()->isEnabled());
    EXPECT_EQ(sheet->testButton()->text(), QStringLiteral("测速中..."));
    EXPECT_EQ(pillOf(QStringLiteral("HK 01")), QStringLiteral("检测中"));

    services.refreshGate->complete();
    flush();
    EXPECT_EQ(services.events.last(), QStringLiteral("delayTest"));

    // The core's answers land as they come: each tile follows its own.
    services.setDelay(QStringLiteral("HK 01"), 0);
    services.setDelay(QStringLiteral("HK 01"), 200);
    services.setDelay(QStringLiteral("JP 01"), 0);
    services.setDelay(QStringLiteral("SG 01"), -1);
    flush();
    EXPECT_EQ(pillOf(QStringLiteral("HK 01")), QStringLiteral("55ms"));
    EXPECT_EQ(pillOf(QStringLiteral("JP 01")), QStringLiteral("检测中"));
    EXPECT_EQ(pillOf(QStringLiteral("SG 01")), QStringLiteral("检测中"));

    services.testGate->complete();
    flush();
    EXPECT_FALSE(sheet->isTesting());
    EXPECT_TRUE(sheet->testButton()->isEnabled());
    EXPECT_EQ(sheet->testButton()->text(), QStringLiteral("节点测速"));
    EXPECT_EQ(pillOf(QStringLiteral("HK 01")), QStringLiteral("55ms"));
    EXPECT_EQ(pillOf(QStringLiteral("JP 01")), QStringLiteral("待测速")) << "no answer";
    EXPECT_EQ(pillOf(QStringLiteral("SG 01")), QStringLiteral("检测失败"));
    EXPECT_EQ(pillOf(QStringLiteral("HK 02")), QStringLiteral("待测速")) << "never tested";

    // The button runs another full test and is off while it runs.
    services.testGate.emplace();
    QTest::mouseClick(sheet->testButton(), Qt::LeftButton);
    flush();
    EXPECT_EQ(services.tested.size(), 2);
    EXPECT_TRUE(sheet->isTesting());
    QTest::mouseClick(sheet->testButton(), Qt::LeftButton);
    flush();
    EXPECT_EQ(services.tested.size(), 2) << "no second run while one runs";
    services.testGate->complete();
    flush();
    EXPECT_FALSE(sheet->isTesting());
}

TEST_F(NodeSelector, AFailedTestEndsTheTestingStateAndShowsNothingElse) {
    services.testFailure = std::make_exception_ptr(std::runtime_error("core gone"));
    NodeSelectorView* sheet = open();
    ASSERT_EQ(services.tested.size(), 1);
    EXPECT_FALSE(sheet->isTesting());
    EXPECT_EQ(pillOf(QStringLiteral("HK 01")), QStringLiteral("待测速"));
    EXPECT_FALSE(closed);
}

TEST_F(NodeSelector, PickingATileSwitchesEveryGroupThatLeadsToItAndClosesTheSheet) {
    ASSERT_TRUE(services.quick.isAuto());
    open();
    clickNode(QStringLiteral("SG 01"));
    tick(std::chrono::milliseconds(400));
    EXPECT_TRUE(closed);
    EXPECT_EQ(view(), nullptr);
    EXPECT_FALSE(services.quick.isAuto()) << "a pick by hand ends the automatic choice";
    // SG 01 sits in "Auto", which "Proxy" and "GLOBAL" reach through "Proxy".
    EXPECT_EQ(services.switches, (QList<std::pair<QString, QString>>{{QStringLiteral("GLOBAL"), QStringLiteral("Proxy")},
                                                                    {QStringLiteral("Proxy"), QStringLiteral("Auto")}}));
    EXPECT_TRUE(services.events.contains(QStringLiteral("applyLeaf SG 01")));

    // Picked directly where a group holds it: the tile of the node in use is marked on the next opening.
    services.switches.clear();
    open();
    clickNode(QStringLiteral("HK 01"));
    tick(std::chrono::milliseconds(400));
    EXPECT_EQ(services.switches, (QList<std::pair<QString, QString>>{{QStringLiteral("GLOBAL"), QStringLiteral("HK 01")},
                                                                    {QStringLiteral("Proxy"), QStringLiteral("HK 01")}}));
    NodeSelectorView* again = open();
    const NodeListModel* model = again->model();
    QStringList current;
    for (const NodeEntry& entry : model->entries())
        if (entry.current)
            current << entry.text;
    EXPECT_EQ(current, QStringList{QStringLiteral("HK 01")});
}

TEST_F(NodeSelector, TheAutomaticRowHandsTheChoiceBackToQuickConnect) {
    services.quick.setAuto(false);
    services.setDelay(QStringLiteral("JP 01"), 90);
    services.setDelay(QStringLiteral("HK 02"), 150);
    NodeSelectorView* sheet = open();
    EXPECT_FALSE(sheet->model()->isAutoOn());
    clickRow(0);
    tick(std::chrono::milliseconds(400));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(services.quick.isAuto());
    EXPECT_TRUE(services.events.contains(QStringLiteral("pickAndApply")));
    EXPECT_EQ(services.switches.last(), (std::pair<QString, QString>{QStringLiteral("Proxy"), QStringLiteral("JP 01")}))
        << "the fastest node";

    // Already on, the row still runs a new choice.
    services.switches.clear();
    open();
    EXPECT_TRUE(view()->model()->isAutoOn());
    clickRow(0);
    tick(std::chrono::milliseconds(400));
    EXPECT_FALSE(services.switches.isEmpty());
}

TEST_F(NodeSelector, SearchIgnoresCaseAndHidesTheAutomaticRowAndNotices) {
    NodeSelectorView* sheet = open();
    QTest::keyClicks(sheet->searchField(), QStringLiteral("hk"));
    flush();
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("HK 01"), QStringLiteral("HK 02")}));
    EXPECT_EQ(sheet->countLabel()->text(), QStringLiteral("2 nodes"));

    sheet->searchField()->setText(QStringLiteral("官网"));
    flush();
    EXPECT_EQ(rows(), QStringList{QStringLiteral("empty: 没有匹配的节点")});
    EXPECT_EQ(sheet->countLabel()->text(), QStringLiteral("0 nodes"));

    sheet->searchField()->clear();
    flush();
    EXPECT_EQ(rows().size(), 8);
}

TEST_F(NodeSelector, TheFilterKeepsOnlyNodesWithAMeasuredLatency) {
    NodeSelectorView* sheet = open();
    services.setDelay(QStringLiteral("HK 02"), 80);
    services.setDelay(QStringLiteral("JP 01"), 0);
    services.setDelay(QStringLiteral("SG 01"), -1);
    flush();
    QTest::mouseClick(sheet->filterButton(), Qt::LeftButton);
    flush();
    EXPECT_TRUE(sheet->onlyAvailable());
    EXPECT_TRUE(sheet->filterButton()->isChecked());
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("auto"), QStringLiteral("notice: 官网 velyn.example"),
                                   QStringLiteral("notice: 剩余流量：12G 订阅"), QStringLiteral("HK 02")}));

    // A latency that arrives while the filter is on brings its tile in; one that fails takes it out.
    services.setDelay(QStringLiteral("SG 01"), 300);
    services.setDelay(QStringLiteral("HK 02"), -1);
    flush();
    EXPECT_EQ(rows().mid(3), QStringList{QStringLiteral("SG 01")});

    services.setDelay(QStringLiteral("SG 01"), 0);
    flush();
    EXPECT_EQ(rows().mid(3), QStringList{QStringLiteral("empty: 暂无可用节点")}) << "the search is empty";

    QTest::mouseClick(sheet->filterButton(), Qt::LeftButton);
    flush();
    EXPECT_EQ(sheet->countLabel()->text(), QStringLiteral("5 nodes"));
}

TEST_F(NodeSelector, NoGroupsAtAllSaysSoAndTestsNothing) {
    setGroups({});
    NodeSelectorView* sheet = open();
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("auto"), QStringLiteral("empty: 暂无可用节点")}));
    EXPECT_EQ(sheet->countLabel()->text(), QStringLiteral("0 nodes"));
    // Groups that arrive while it is open (the refresh) show at once.
    setGroups(subscriptionGroups());
    flush();
    EXPECT_EQ(rows().size(), 8);
}

TEST_F(NodeSelector, ClosedWhileItsTestRunsNothingResumesOnTheGoneSheet) {
    services.testGate.emplace();
    NodeSelectorView* sheet = open();
    ASSERT_EQ(services.tested.size(), 1);
    QPointer<NodeSelectorView> watched(sheet);
    OverlayLayer::of(sheet)->dismiss();
    tick(std::chrono::milliseconds(400));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(watched.isNull());

    // The results still land in the state; the test ends with nobody to tell.
    services.setDelay(QStringLiteral("HK 01"), 120);
    services.testGate->complete();
    flush();
    EXPECT_EQ(services.container.read(delayDataSourceProvider).value(kTestUrl)->value(QStringLiteral("HK 01")), 120);
}

TEST_F(NodeSelector, ClosedDuringTheRefreshItNeverStartsTheTest) {
    services.refreshGate.emplace();
    NodeSelectorView* sheet = open();
    OverlayLayer::of(sheet)->dismiss();
    tick(std::chrono::milliseconds(400));
    ASSERT_EQ(view(), nullptr);
    services.refreshGate->complete();
    flush();
    EXPECT_TRUE(services.tested.isEmpty());
}

TEST_F(NodeSelector, ReopensAtTheLastScrollPositionWithinTheListsLength) {
    QList<Proxy> many;
    for (int i = 0; i < 300; ++i)
        many.append(leafNode(QStringLiteral("Node %1").arg(i)));
    setGroups({selectorGroup(QStringLiteral("Proxy"), many)});
    NodeSelectorView* sheet = open();
    QScrollBar* bar = sheet->list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 1000);
    bar->setValue(1000);
    OverlayLayer::of(sheet)->dismiss();
    tick(std::chrono::milliseconds(400));
    EXPECT_EQ(NodeSelectorView::savedScrollOffset(), 1000);

    sheet = open();
    EXPECT_EQ(sheet->list()->verticalScrollBar()->value(), 1000);
    OverlayLayer::of(sheet)->dismiss();
    tick(std::chrono::milliseconds(400));

    // A shorter list: as far down as it goes.
    setGroups({selectorGroup(QStringLiteral("Proxy"), many.mid(0, 40))});
    sheet = open();
    bar = sheet->list()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(NodeSelector, TilesFollowTheGridRulesAndNodeTypesShowOnlyWhenAsked) {
    NodeSelectorView* sheet = open();
    NodeGridView* list = sheet->list();
    // 420 wide less the margins: two tiles a row, at most 200 wide, 3.6 times as wide as high.
    EXPECT_EQ(list->columns(), 2);
    EXPECT_LE(list->tileSize().width(), 200);
    EXPECT_NEAR(list->tileSize().width() / list->tileSize().height(), 3.6, 0.01);
    const NodeListModel* model = sheet->model();
    const QRect first = list->visualRect(model->index(model->firstNodeRow()));
    const QRect second = list->visualRect(model->index(model->firstNodeRow() + 1));
    const QRect third = list->visualRect(model->index(model->firstNodeRow() + 2));
    EXPECT_EQ(second.top(), first.top());
    EXPECT_NEAR(second.left() - first.right() - 1, 8, 1);
    EXPECT_NEAR(third.top() - first.bottom() - 1, 8, 1);
    EXPECT_EQ(list->indexAt(second.center()).row(), model->firstNodeRow() + 1);
    EXPECT_FALSE(list->indexAt(QPoint(second.left() - 4, second.center().y())).isValid()) << "the gap";

    EXPECT_FALSE(model->showsType());
    services.container.notifier(appSettingProvider).update([](AppSettingProps props) {
        props.showNodeType = true;
        return props;
    });
    flush();
    EXPECT_TRUE(model->showsType());
}

} // namespace
} // namespace velyn::test

namespace velyn::test {
namespace {

// A burst of latencies must repaint only the tiles whose latency changed: the model says which rows, and
// keeps its rows (no reset, which would drop the hover and re-lay the whole list).
TEST_F(NodeSelector, LatenciesChangeOnlyTheirRowsWhileNewGroupsReplaceTheList) {
    NodeSelectorView* sheet = open();
    NodeListModel* model = sheet->model();
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
    services.setDelay(QStringLiteral("JP 01"), 0);
    services.setDelay(QStringLiteral("JP 01"), 140);
    services.setDelay(QStringLiteral("SG 01"), 90);
    EXPECT_EQ(changes.count(), 0) << "a burst is taken in one turn of the event loop";
    flush();
    EXPECT_EQ(resets.count(), 0);
    QList<int> rowsChanged;
    for (const QList<QVariant>& change : changes)
        for (int row = change[0].toModelIndex().row(); row <= change[1].toModelIndex().row(); ++row)
            rowsChanged << row;
    EXPECT_EQ(rowsChanged, (QList<int>{model->rowOfNode(QStringLiteral("JP 01")), model->rowOfNode(QStringLiteral("SG 01"))}));

    QList<Group> groups = subscriptionGroups();
    groups[1].all.append(leafNode(QStringLiteral("KR 01")));
    setGroups(groups);
    flush();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_GE(model->rowOfNode(QStringLiteral("KR 01")), 0);
}

} // namespace
} // namespace velyn::test

namespace velyn::test {
namespace {

using velyn::testing::AccessibilityEventLog;

// The row's item in the list's accessibility interface, as a screen reader reaches it.
QAccessibleInterface* rowItem(NodeGridView* list, int row) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
    return face ? face->child(row) : nullptr;
}

// The arrow keys move the focus over the tiles as they lie (the notices are passed by), Home, End and the
// page keys jump, each move told to a screen reader and ringed; Return picks as a tap does. Rows: 0 the
// automatic choice, 1 and 2 notices, then HK 01, HK 02 / JP 01, SG 01 / US Only-Global, two a line.
TEST_F(NodeSelector, TheKeyboardAloneMovesOverTheTilesAndPicksWithReturnOrSpace) {
    AccessibilityEventLog told;
    NodeSelectorView* sheet = open();
    NodeGridView* list = sheet->list();
    QApplication::setActiveWindow(root->window());
    list->setFocus(Qt::TabFocusReason);
    flush();
    // The focus lands on the choice in force: the automatic one.
    ASSERT_EQ(list->currentIndex().row(), 0);
    EXPECT_TRUE(told.told(QAccessible::Focus, list, 0));
    EXPECT_TRUE(rowItem(list, 0)->state().selected) << "the automatic choice is on";
    EXPECT_EQ(FocusRing::target(), list);

    const auto press = [&](Qt::Key key) {
        told.clear();
        QTest::keyClick(list, key);
        flush();
        return list->currentIndex().row();
    };
    const struct {
        Qt::Key key;
        int row;
    } moves[] = {{Qt::Key_Down, 3},  {Qt::Key_Right, 4}, {Qt::Key_Down, 6}, {Qt::Key_Down, 7},
                 {Qt::Key_Up, 5},    {Qt::Key_Home, 0},  {Qt::Key_End, 7},  {Qt::Key_Left, 6},
                 {Qt::Key_Up, 4},    {Qt::Key_Up, 0},    {Qt::Key_PageDown, 7}, {Qt::Key_PageUp, 0},
                 {Qt::Key_Down, 3}};
    for (const auto& move : moves) {
        ASSERT_EQ(press(move.key), move.row) << "after key " << QKeySequence(move.key).toString().toStdString();
        EXPECT_TRUE(told.told(QAccessible::Focus, list, move.row)) << "row " << move.row;
        QAccessibleInterface* item = rowItem(list, move.row);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->state().focused);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(list)->focusChild(), item);
    }
    // The ring is drawn around the focused tile.
    ASSERT_EQ(FocusRing::target(), list);
    const QRect tile = list->visualRect(list->currentIndex());
    const QWidget* ring = root->window()->findChild<FocusRing*>();
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->geometry().contains(QRect(list->viewport()->mapTo(root->window(), tile.topLeft()), tile.size())));

    // HK 01, picked by Return: the whole way to the core, as a tap.
    QTest::keyClick(list, Qt::Key_Return);
    tick(std::chrono::milliseconds(400));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(services.events.contains(QStringLiteral("applyLeaf HK 01")));
    EXPECT_EQ(services.switches.last(), (std::pair<QString, QString>{QStringLiteral("Proxy"), QStringLiteral("HK 01")}));

    // Opened again, the node in use is the selected item and the focus lands on it; Space picks as well.
    services.events.clear();
    sheet = open();
    list = sheet->list();
    const int hk = sheet->model()->rowOfNode(QStringLiteral("HK 01"));
    EXPECT_TRUE(rowItem(list, hk)->state().selectable);
    EXPECT_TRUE(rowItem(list, hk)->state().selected);
    EXPECT_FALSE(rowItem(list, 0)->state().selected) << "a pick by hand ends the automatic choice";
    EXPECT_FALSE(rowItem(list, hk + 1)->state().selected);
    list->setFocus(Qt::TabFocusReason);
    flush();
    EXPECT_EQ(list->currentIndex().row(), hk);
    EXPECT_EQ(press(Qt::Key_Right), hk + 1);
    QTest::keyClick(list, Qt::Key_Space);
    tick(std::chrono::milliseconds(400));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(services.events.contains(QStringLiteral("applyLeaf HK 02")));
}

// A change of the node in use or of the automatic choice while the list is open is told as a change of the
// item's selected state.
TEST_F(NodeSelector, AChangeOfTheNodeInUseIsToldAsAChangeOfTheItemsState) {
    NodeSelectorView* sheet = open();
    NodeGridView* list = sheet->list();
    QList<NodeEntry> entries = sheet->model()->entries();
    const int hk = sheet->model()->rowOfNode(QStringLiteral("HK 02"));
    AccessibilityEventLog told;
    for (NodeEntry& entry : entries)
        entry.current = entry.kind == NodeEntry::Kind::node && entry.text == QStringLiteral("HK 02");
    sheet->model()->setEntries(entries);
    EXPECT_TRUE(told.toldChoiceChange(list, hk));
    EXPECT_TRUE(rowItem(list, hk)->state().selected);
    told.clear();
    sheet->model()->setAutoOn(false);
    EXPECT_TRUE(told.toldChoiceChange(list, 0));
    EXPECT_FALSE(rowItem(list, 0)->state().selected);
}

// A long list scrolls to the tile the keys reach, and the page keys move by what the list shows.
TEST_F(NodeSelector, ALongListScrollsToTheFocusedTile) {
    QList<Proxy> many;
    for (int i = 0; i < 300; ++i)
        many << leafNode(QStringLiteral("Node %1").arg(i, 3, 10, QLatin1Char('0')));
    setGroups({selectorGroup(QStringLiteral("Proxy"), many)});
    NodeSelectorView* sheet = open();
    NodeGridView* list = sheet->list();
    QApplication::setActiveWindow(root->window());
    list->setFocus(Qt::TabFocusReason);
    flush();
    const auto inView = [list] {
        return list->viewport()->rect().contains(list->visualRect(list->currentIndex()));
    };
    QTest::keyClick(list, Qt::Key_End);
    flush();
    EXPECT_EQ(list->currentIndex().row(), sheet->model()->rowCount() - 1);
    EXPECT_GT(list->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(inView());
    const int bottom = list->currentIndex().row();
    QTest::keyClick(list, Qt::Key_PageUp);
    flush();
    const int paged = bottom - list->currentIndex().row();
    EXPECT_GT(paged, 2 * list->columns()) << "a page is more than a line or two";
    EXPECT_EQ(paged % list->columns(), 0) << "the same column";
    EXPECT_TRUE(inView());
    QTest::keyClick(list, Qt::Key_Home);
    flush();
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
}

} // namespace
} // namespace velyn::test
