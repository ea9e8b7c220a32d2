/*
 * Tests the connections and requests pages from the row model up to mouse and wheel input on the
 * shown views. The page tests fill a fake service or the request store, open the view, and move
 * time by hand with tick, so that polls, update windows and animations come due at exact moments.
 * They then read the model's rows back through rowIds or compare counters of fetches, commands and
 * signals. Order matters throughout: a signal spy is created after the first fill so that it
 * counts only later changes, and a freshly opened connections page stays empty until the first
 * tick.
 */
#include "views/logs/list_fixture.h"

#include "connections/connections_view.h"
#include "connections/tracker_info_detail_view.h"
#include "connections/tracker_info_item.h"
#include "widgets/scaffold/common_scaffold.h"

#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QSignalSpy>
#include <QWheelEvent>

namespace velyn::test {
namespace {

// Takes the row count from the item model but the ids from the tracker source, as these are two
// interfaces of the same list. Callers pass one object for both parameters; two different ones
// could disagree about the rows.
QStringList rowIds(const QAbstractItemModel& model, const TrackerInfoSource& source) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << source.trackerAt(row).id;
    return out;
}

TEST(ConnectionListModel, ANewListChangesOnlyTheRowsThatChanged) {
    ConnectionListModel model;
    // Filled before the spies exist, so the counts below hold only what the second list causes.
    model.setConnections({tracker("a", "a.example"), tracker("b", "b.example"), tracker("c", "c.example")});
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy relaid(&model, &QAbstractItemModel::layoutChanged);

    // b's traffic grows, c closes, d opens after a.
    TrackerInfo b = tracker("b", "b.example");
    b.download = 4096;
    model.setConnections({tracker("a", "a.example"), tracker("d", "d.example"), b});
    // From a, b, c the model gets to a, d, b in small steps: c leaves, d enters at row 1, and b
    // slides from row 1 to row 2 because of that insertion. It is not reported as a move.
    EXPECT_EQ(rowIds(model, model), (QStringList{"a", "d", "b"}));
    ASSERT_EQ(changed.size(), 1);
    // Argument 0 is the top left index and argument 1 the bottom right one. Both name row 2, the
    // place of b after the insertion; its old row 1 would make a view repaint d instead.
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 2);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 2);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 1);
    ASSERT_EQ(removed.size(), 1);
    // Row 2 is where c stood in the old list. Had d gone in first, c would have been removed from
    // row 3, so this also pins removal before insertion.
    EXPECT_EQ(removed[0][1].toInt(), 2);
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(relaid.size(), 0);
    EXPECT_EQ(model.trackerAt(2).download, 4096);

    // The same list again changes nothing; another order is laid out again, not reset.
    changed.clear();
    model.setConnections({tracker("a", "a.example"), tracker("d", "d.example"), b});
    EXPECT_EQ(changed.size(), 0);
    // The same three ids in another order: b moves in front of a and d. One layoutChanged covers
    // the whole move, and the reset count is still that of the entire test, so no step so far has
    // used a reset.
    model.setConnections({b, tracker("a", "a.example"), tracker("d", "d.example")});
    EXPECT_EQ(rowIds(model, model), (QStringList{"b", "a", "d"}));
    EXPECT_EQ(relaid.size(), 1);
    EXPECT_EQ(resets.size(), 0);
}

// The usual poll brings the same connections, a few with new traffic: they are compared where they stand,
// without looking each one up by id, and each run of changed rows is reported once.
TEST(ConnectionListModel, TheSameConnectionsAgainAreComparedWhereTheyStand) {
    ConnectionListModel model;
    QList<TrackerInfo> list;
    for (int i = 0; i < 1000; ++i)
        list.append(tracker(QString::number(i), QStringLiteral("host-%1.example").arg(i)));
    model.setConnections(list);
    // The counter's value after the first fill is the baseline. If it is unchanged after the next
    // list, that list was matched row by row with no id put into an index.
    const qsizetype indexed = model.idsIndexed();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy relaid(&model, &QAbstractItemModel::layoutChanged);

    // The rows are chosen for the edges of a run: the first row, two neighbours, and the last row.
    // Only upload changes, so ids and order stay as they were.
    for (const int row : {0, 3, 4, 999})
        list[row].upload += 512;
    model.setConnections(list);
    EXPECT_EQ(model.idsIndexed(), indexed);
    QList<std::pair<int, int>> runs;
    for (const QList<QVariant>& signal : changed)
        runs.append({signal[0].toModelIndex().row(), signal[1].toModelIndex().row()});
    // Four changed rows give three signals, since 3 and 4 touch and are merged into one range. The
    // last run has to be closed at the end of the list, as no unchanged row follows 999 to end it.
    EXPECT_EQ(runs, (QList<std::pair<int, int>>{{0, 0}, {3, 4}, {999, 999}}));
    EXPECT_EQ(model.trackerAt(4).upload, list[4].upload);
    EXPECT_EQ(inserted.size() + removed.size() + relaid.size(), 0);

    // One connection fewer: the list is looked up by id again.
    list.removeAt(500);
    // Without row 500 the following connections each stand one row earlier, so comparing in place
    // no longer pairs equal ids. The id lookup finds the single gap, which is why one removal is
    // reported rather than hundreds of changed rows.
    model.setConnections(list);
    EXPECT_GT(model.idsIndexed(), indexed);
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(model.rowCount(), 999);
}

class ConnectionsViewTest : public ListFixture {
protected:
    ConnectionsView* open() { return show(new ConnectionsView(services)); }

    // Built on the fixture's container, which as a base class member exists before this one and is
    // destroyed after it. Tests set the answers here and read the fetch count and the recorded
    // calls.
    FakeTrackerServices services{container};
};

TEST_F(ConnectionsViewTest, PollsOneFetchAtATimeOnlyWhileShown) {
    services.connections = {tracker("1", "one.example", {"HK 01", "Proxy"})};
    ConnectionsView* view = open();
    // Opening alone asks for nothing; the first fetch needs a turn of the event loop, which the
    // zero tick gives it.
    EXPECT_EQ(services.fetches, 0) << "after the first frame";
    tick(0ms);
    EXPECT_EQ(services.fetches, 1);
    EXPECT_EQ(rowIds(*view->model(), *view->model()), QStringList{"1"});

    // A slow answer: the next fetch comes 1 s after it, never beside it.
    services.gate = Completer<void>();
    tick(1000ms);
    // The gate holds this second fetch open, so the three seconds that follow pass with an answer
    // outstanding.
    EXPECT_EQ(services.fetches, 2);
    tick(3000ms);
    EXPECT_EQ(services.fetches, 2);
    // The pause is measured from here, not from the start of the fetch: 999 ms after the release
    // the count is still 2, and the next millisecond makes it 3. A fixed 1 s timer would already
    // have fetched during the wait.
    services.release();
    tick(999ms);
    EXPECT_EQ(services.fetches, 2);
    tick(1ms);
    EXPECT_EQ(services.fetches, 3);

    view->hide();
    tick(5000ms);
    EXPECT_EQ(services.fetches, 3) << "no polling while the page is not shown";
    EXPECT_FALSE(view->isPolling());
    // Showing the page again fetches at once instead of waiting out a pause, then the 1 s rhythm
    // resumes: fetch 4 at 0 ms and fetch 5 at 1000 ms.
    view->show();
    tick(0ms);
    EXPECT_EQ(services.fetches, 4);
    tick(1000ms);
    EXPECT_EQ(services.fetches, 5);

    // Deleted with the next poll already scheduled; the five seconds after it would reveal a timer
    // that outlives the view.
    delete view;
    tick(5000ms);
    EXPECT_EQ(services.fetches, 5);
}

TEST_F(ConnectionsViewTest, AFailedFetchKeepsTheListAndPollingGoesOn) {
    services.connections = {tracker("1", "one.example")};
    ConnectionsView* view = open();
    tick(0ms);
    services.fail = true;
    // The second fetch fails. The row from the first one has to stay, since an error says nothing
    // about which connections are open.
    tick(1000ms);
    EXPECT_EQ(services.fetches, 2);
    EXPECT_EQ(rowIds(*view->model(), *view->model()), QStringList{"1"});
    tick(1000ms);
    // A second failure in a row still comes after the plain 1 s pause, so failures neither stop
    // the polling nor stretch it.
    EXPECT_EQ(services.fetches, 3);
    services.fail = false;
    services.connections = {tracker("2", "two.example")};
    tick(1000ms);
    EXPECT_EQ(rowIds(*view->model(), *view->model()), QStringList{"2"});
}

TEST_F(ConnectionsViewTest, ClosingOneOrAllSendsTheCommandAndRefreshesAtOnce) {
    services.connections = {tracker("1", "one.example"), tracker("2", "two.example")};
    ConnectionsView* view = open();
    tick(0ms);
    QListView* list = view->listView();
    const QRect firstRow = list->visualRect(view->model()->index(0));
    // The delegate paints the close button rather than using a widget, so its place has to be
    // computed from the row's rectangle. The result is optional, and the assertion has to come
    // before it is dereferenced.
    const std::optional<QRect> close = view->delegate()->closeRect(firstRow);
    ASSERT_TRUE(close);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, close->center());
    tick(0ms);
    // The second get follows the close within a zero tick, without waiting for the 1 s poll. The
    // row disappears because that refreshed answer lacks it.
    EXPECT_EQ(services.calls, (QStringList{"get", "close:1", "get"}));
    EXPECT_EQ(rowIds(*view->model(), *view->model()), QStringList{"2"});

    QTest::mouseClick(view->closeAllButton(), Qt::LeftButton);
    tick(0ms);
    // Skips the three calls checked above, get, close:1 and get, leaving those caused by the close
    // all button.
    EXPECT_EQ(services.calls.mid(3), (QStringList{"closeAll", "get"}));
    EXPECT_TRUE(view->isEmptyShown());
}

TEST_F(ConnectionsViewTest, AChainChipAddsAKeywordOnceAndNarrowsTheList) {
    services.connections = {tracker("1", "one.example", {"HK 01", "Proxy"}),
                            tracker("2", "two.example", {"DIRECT"}),
                            tracker("3", "three.example", {"JP 02", "Proxy"})};
    ConnectionsView* view = open();
    tick(0ms);
    QListView* list = view->listView();
    // Works out the rectangles anew for each press, because a press can filter the list and so
    // change which connection stands in a row. Chips are counted from 0 in the order of the chain.
    const auto pressChip = [&](int row, int chip) {
        const QRect rect = list->visualRect(view->model()->index(row));
        const QList<QRect> chips = view->delegate()->chipRects(rect, view->model()->trackerAt(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, chips.at(chip).center());
        tick(0ms);
    };
    pressChip(0, 1); // "Proxy"
    // Row 0 is still connection 1 after the filter, so this hits the same chip again. The keyword
    // is neither added twice nor taken away by the second press.
    pressChip(0, 1);
    EXPECT_EQ(view->scaffold()->keywords(), QStringList{"Proxy"});
    EXPECT_EQ(rowIds(*view->model(), *view->model()), (QStringList{"1", "3"}));
    // Still filtered after the next poll.
    tick(1000ms);
    // The poll has delivered all three connections again, and 2 with its DIRECT chain stays
    // hidden: the keywords are applied to each new list, not just once when they change.
    EXPECT_EQ(rowIds(*view->model(), *view->model()), (QStringList{"1", "3"}));
    view->onKeywordsUpdate({});
    EXPECT_EQ(rowIds(*view->model(), *view->model()), (QStringList{"1", "2", "3"}));
}

const QList<QString> kFiveHops = {"Relay Tokyo 01", "Transit Hong Kong 02", "Entry Singapore 03",
                                  "Backbone Frankfurt 04", "Exit Los Angeles 05"};

TEST_F(ConnectionsViewTest, ALongChainScrollsSidewaysInItsRowAndItsLastChipCanBeTapped) {
    services.connections = {tracker("1", "one.example", kFiveHops), tracker("2", "two.example", {"DIRECT"})};
    ConnectionsView* view = open();
    tick(0ms);
    QListView* list = view->listView();
    TrackerInfoItem& item = *view->delegate();
    const QRect row = list->visualRect(view->model()->index(0));
    const QRect area = item.chipArea(row);
    const TrackerInfo& info = view->model()->trackerAt(0);
    // A precondition for the rest: if the five chips fitted the strip, the offset would stay 0 and
    // the scrolling checks would mean nothing.
    ASSERT_GT(item.chipRects(row, info).last().right(), area.right()) << "the chain fits: nothing to scroll";

    // A sideways wheel over the strip moves the chips, not the list; the plain wheel leaves them.
    const QPoint inStrip = area.center();
    // The pixel delta is left empty and the angle delta carries the movement, here purely
    // vertical. sendEvent delivers it before returning, so the offset can be read on the next
    // line.
    QWheelEvent plain(inStrip, list->viewport()->mapToGlobal(inStrip), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list->viewport(), &plain);
    EXPECT_EQ(item.chipOffset(info), 0);
    // Forty notches make 4800 angle units, meant to go well past the end of the chain. The offset
    // has to stop at the end, which the check of the last chip's right edge proves.
    for (int i = 0; i < 40; ++i) {
        QWheelEvent sideways(inStrip, list->viewport()->mapToGlobal(inStrip), QPoint(), QPoint(-120, 0),
                             Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list->viewport(), &sideways);
    }
    EXPECT_GT(item.chipOffset(info), 0);
    // Asked for again after scrolling, since chipRects includes the current offset. Rectangles
    // from before would put the click below on the wrong place.
    const QRect last = item.chipRects(row, info).last();
    EXPECT_LE(last.right(), area.right()) << "scrolled to its end, the last chip shows whole";
    EXPECT_EQ(item.chipOffset(view->model()->trackerAt(1)), 0) << "each row scrolls on its own";

    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, last.center());
    tick(0ms);
    EXPECT_EQ(view->scaffold()->keywords(), QStringList{"Exit Los Angeles 05"});
}

TEST_F(ConnectionsViewTest, DraggingTheStripScrollsTheChipsWithoutTappingOne) {
    services.connections = {tracker("1", "one.example", kFiveHops)};
    ConnectionsView* view = open();
    tick(0ms);
    QListView* list = view->listView();
    TrackerInfoItem& item = *view->delegate();
    const QRect row = list->visualRect(view->model()->index(0));
    // The press begins in the middle of a chip on purpose: a release without movement there would
    // add it as a keyword.
    const QPoint start = item.chipRects(row, view->model()->trackerAt(0)).at(1).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, start);
    // Built by hand so that it carries the held left button. In a move event the button that
    // caused it is none, while the set of pressed buttons tells a drag from plain hovering.
    QMouseEvent move(QEvent::MouseMove, start - QPoint(120, 0),
                     list->viewport()->mapToGlobal(start - QPoint(120, 0)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, start - QPoint(120, 0));
    // Long enough for a details view to open, as the tap test below waits the same time, so its
    // absence afterwards is meaningful.
    tick(400ms);
    // The chips follow the pointer one to one: 120 pixels to the left give an offset of 120, and
    // nothing keeps gliding after the release.
    EXPECT_EQ(item.chipOffset(view->model()->trackerAt(0)), 120);
    EXPECT_TRUE(view->scaffold()->keywords().isEmpty());
    EXPECT_EQ(root->findChild<TrackerInfoDetailView*>(), nullptr);
}

TEST_F(ConnectionsViewTest, TheSearchIsTrimmedExceptForTheDestinationAddress) {
    TrackerInfo udp = tracker("u", "dns.example", {"DIRECT"}, QStringLiteral("udp"));
    udp.metadata.destinationIP = QStringLiteral("8.8.8.8");
    udp.metadata.process = QStringLiteral("curl");
    services.connections = {tracker("t", "web.example", {"HK 01"}), udp};
    ConnectionsView* view = open();
    tick(0ms);
    // Each query replaces the one before. " UDP " matches the network and "curl " the process once
    // trimmed, regardless of case. "8.8.8" is part of the destination address, but " 8.8.8" is
    // compared with that address as typed, space included, and finds nothing.
    const struct {
        QString query;
        QStringList expected;
    } cases[] = {
        {" UDP ", {"u"}},        {"  web.EXAMPLE", {"t"}}, {" hk", {"t"}},
        {"curl ", {"u"}},        {"8.8.8", {"u"}},         {" 8.8.8", {}},
        {"", {"t", "u"}},
    };
    for (const auto& c : cases) {
        view->onSearch(c.query);
        // Read without a tick in between: the search filters the list already fetched, at once,
        // and needs no new answer.
        EXPECT_EQ(rowIds(*view->model(), *view->model()), c.expected) << c.query.toStdString();
        EXPECT_EQ(view->isEmptyShown(), c.expected.isEmpty());
    }
}

TEST_F(ConnectionsViewTest, TappingARowOpensItsDetails) {
    services.connections = {tracker("1", "one.example", {"HK 01"})};
    ConnectionsView* view = open();
    tick(0ms);
    QListView* list = view->listView();
    const QRect row = list->visualRect(view->model()->index(0));
    // A point near the top of the row, because a click on a chip or on the close button is taken
    // as that action and opens no details.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(row.center().x(), row.top() + 12));
    tick(400ms);
    auto* detail = root->findChild<TrackerInfoDetailView*>();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->info().id, "1");
}

TEST(TrackerInfoDetail, TheProxyChainsWrapOntoRowsEndingAtTheRight) {
    // This test has no fixture to load the texts, so it does so itself before the view is built.
    AppLocalizations::load(MessageLocale{QStringLiteral("en"), std::nullopt, std::nullopt});
    TrackerInfoDetailView detail(tracker("1", "one.example", kFiveHops));
    detail.resize(360, 900);
    detail.show();
    // Lets the layout run; until then the chips' positions are not those of a 360 wide sheet.
    QApplication::processEvents();
    auto* box = detail.findChild<QWidget*>(QStringLiteral("proxyChains"));
    ASSERT_NE(box, nullptr);
    // Direct children only, so that widgets inside a chip are not counted as chips.
    QList<QWidget*> chips = box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(chips.size(), 5);
    // Chips on one row share their y, so the number of different values is the number of rows.
    QSet<int> rows;
    for (QWidget* chip : chips) {
        rows.insert(chip->y());
        // Rows are aligned to the right, so one that is too long would run out at the left, with a
        // negative x.
        EXPECT_GE(chip->x(), 0);
        EXPECT_LE(chip->geometry().right(), box->width() - 1) << "no chip runs out of the view";
        EXPECT_FALSE(chip->visibleRegion().isEmpty());
    }
    EXPECT_GE(rows.size(), 2) << "five hops do not fit on one row of a 360-wide sheet";
    // Each row ends at the right edge.
    for (int y : rows) {
        int right = 0;
        for (QWidget* chip : chips)
            if (chip->y() == y)
                right = std::max(right, chip->geometry().right());
        // QRect::right() is x + width - 1, so a chip flush with the edge of a box 300 wide ends at
        // 299.
        EXPECT_EQ(right, box->width() - 1);
    }
}

TEST(TrackerInfoDetail, ShowsTheLinesThatHaveAValue) {
    AppLocalizations::load(MessageLocale{QStringLiteral("en"), std::nullopt, std::nullopt});
    TrackerInfo info = tracker("1", "", {"HK 01", "Proxy"});
    // With neither a host nor a destination address set, the lines for them must drop out; the
    // label list below has no entry for either.
    info.metadata.destinationIP = QString();
    info.rulePayload = QStringLiteral("example.com");
    info.upload = 1536;
    info.metadata.process = QStringLiteral("curl");
    info.metadata.uid = 501;
    info.metadata.sourceIP = QStringLiteral("10.0.0.2");
    info.metadata.dnsMode = DnsMode::fakeIp;
    QStringList labels;
    QStringList values;
    for (const auto& line : TrackerInfoDetailView::linesOf(info)) {
        labels << line.label;
        values << line.value;
    }
    // The order is part of the check, and the indexes used below rest on it: 1 is the process, 3
    // the rule, 5 the upload, 7 the DNS mode.
    EXPECT_EQ(labels, (QStringList{"Creation time", "Process", "Network type", "Rule", "Source", "Upload",
                                   "Download", "DNS mode", "Proxy chains"}));
    EXPECT_EQ(values[1], "curl(501)");
    EXPECT_EQ(values[3], "Match(example.com)");
    EXPECT_EQ(values[4], "10.0.0.2") << "no port: no colon";
    // 1536 / 1024 = 1.5, shown with one decimal and no space before the unit.
    EXPECT_EQ(values[5], "1.5KB");
    EXPECT_EQ(values[7], "fakeIp");
    // The row's own texts: a record with neither host nor address, and the source line with the uid.
    EXPECT_EQ(info.desc(), "tcp://:443");
    EXPECT_TRUE(trackerSourceText(info).contains(" · curl(501) · "));
}

class RequestsViewTest : public ListFixture {
protected:
    RequestsView* open() { return show(new RequestsView(services)); }

    // This page reads its rows from the request store; the fake is passed in so that a test can
    // prove no fetch was made.
    FakeTrackerServices services{container};
};

TEST_F(RequestsViewTest, TakesTheStoreAtMostOncePerWindowNewestAtTheTop) {
    addRequest(tracker("r0", "held.example"));
    RequestsView* view = open();
    // Requests already in the store are shown as soon as the page opens, with no window to wait
    // for.
    EXPECT_EQ(rowIds(*view->model(), *view->model()), QStringList{"r0"});
    QSignalSpy inserts(view->model(), &QAbstractItemModel::rowsInserted);
    // A request every 50 ms for 1 s.
    for (int i = 1; i <= 20; ++i) {
        addRequest(tracker(QStringLiteral("r%1").arg(i), QStringLiteral("h%1.example").arg(i)));
        tick(50ms);
    }
    tick(300ms);
    // Twenty requests arrive as three or four insertions: those within one window are collected
    // and go in together. The extra 300 ms above lets the last window end, or the final requests
    // would be missing from the row count.
    EXPECT_LE(inserts.size(), 4);
    EXPECT_GE(inserts.size(), 3);
    EXPECT_EQ(view->model()->rowCount(), 21);
    EXPECT_EQ(view->model()->trackerAt(0).id, "r20");
    EXPECT_EQ(services.fetches, 0) << "the requests page never asks the core";
}

TEST_F(RequestsViewTest, StaysPinnedToTheNewestUntilScrolledThenKeepsItsPlace) {
    for (int i = 0; i < 40; ++i)
        addRequest(tracker(QStringLiteral("r%1").arg(i), QStringLiteral("h%1.example").arg(i)));
    RequestsView* view = open();
    QScrollBar* bar = view->listView()->verticalScrollBar();
    // Forty rows have to overflow the view, or the scroll position would be 0 whatever the page
    // did.
    ASSERT_GT(bar->maximum(), 0);
    addRequest(tracker("new1", "new1.example"));
    // The first tick passes the end of the update window, so the row goes in; the second lets the
    // scrolling settle before the position is read.
    tick(310ms);
    tick(250ms);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(view->model()->trackerAt(0).id, "new1");

    // triggerAction reports an action as a user's page step does, which setValue would not. That
    // is how the page can tell reading on from its own scrolling, and it stops following.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    tick(0ms);
    EXPECT_FALSE(view->state().autoScrollToEnd);
    const int topRow = view->listView()->indexAt(QPoint(10, 10)).row();
    // Keeps the id rather than the row, since an insertion at the top shifts the rows below: what
    // stood at row 5 stands at row 6 afterwards.
    const QString reading = view->model()->trackerAt(topRow).id;
    addRequest(tracker("new2", "new2.example"));
    tick(310ms);
    tick(250ms);
    EXPECT_EQ(view->model()->trackerAt(view->listView()->indexAt(QPoint(10, 10)).row()).id, reading);

    QTest::mouseClick(view->followButton(), Qt::LeftButton);
    tick(250ms);
    EXPECT_TRUE(view->state().autoScrollToEnd);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(RequestsViewTest, ClosingWithAnUpdatePendingChangesNothing) {
    RequestsView* view = open();
    EXPECT_TRUE(view->isEmptyShown());
    QSignalSpy inserted(view->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(view->model(), &QAbstractItemModel::modelReset);
    // A QPointer turns null when its object is destroyed, which shows below that the model goes
    // away together with the view.
    const QPointer<QAbstractItemModel> model = view->model();
    addRequest(tracker("late", "late.example"));
    tick(100ms);
    EXPECT_EQ(inserted.size(), 0) << "the request waits for the end of the window";
    delete view;
    EXPECT_TRUE(model.isNull());
    // Passes the moment when the pending window would have ended. The spies can still be read, as
    // they hold what they recorded apart from the model.
    tick(400ms);
    addRequest(tracker("later", "later.example"));
    tick(400ms);
    EXPECT_EQ(inserted.size(), 0);
    EXPECT_EQ(reset.size(), 0);
    // The store carried on untouched, and a page opened now shows both.
    EXPECT_EQ(container.read(requestsProvider).list().size(), 2);
    // Checked with no tick after opening: both requests come straight from the store, newest
    // first, though neither reached the first page.
    RequestsView* reopened = open();
    EXPECT_EQ(rowIds(*reopened->model(), *reopened->model()), (QStringList{"later", "late"}));
}

} // namespace
} // namespace velyn::test
