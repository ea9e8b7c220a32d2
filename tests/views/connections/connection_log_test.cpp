/*
 * Checks the log of requests: the list with the newest first, the three route chips, the search by
 * host, the count line and the sheet a button opens. Tests feed requests in with addRequest() and
 * read the result from the view's model. The chips count every request whatever the filter and the
 * search say, while the count line follows the list. Requests that exist before the view opens
 * show at once; later ones appear only after the clock has moved.
 */
#include "views/logs/list_fixture.h"

#include "connections/connection_log.h"
#include "widgets/sheets.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>

namespace velyn::test {
namespace {

class ConnectionLogTest : public ListFixture {
protected:
    ConnectionLogView* open() { return show(new ConnectionLogView(container, nullptr)); }

    // The ids in row order, so one comparison covers both which requests are shown and how they
    // are sorted.
    static QStringList shownIds(const ConnectionLogView& view) {
        QStringList out;
        for (int row = 0; row < view.model()->rowCount(); ++row)
            out << view.model()->trackerAt(row).id;
        return out;
    }
    // Joins the three chip texts as proxy, direct and reject, so that a single comparison catches
    // a request counted under the wrong route.
    static QString chips(const ConnectionLogView& view) {
        return view.chip(route_filter::proxy)->chipText() + QLatin1Char('|') +
               view.chip(route_filter::direct)->chipText() + QLatin1Char('|') +
               view.chip(route_filter::reject)->chipText();
    }
};

TEST_F(ConnectionLogTest, NoRequestsYetCountsZeroEverywhere) {
    ConnectionLogView* view = open();
    EXPECT_EQ(view->countLabel()->text(), "共 0 条");
    EXPECT_EQ(chips(*view), "代理 0|直连 0|拦截 0");
    EXPECT_EQ(view->model()->rowCount(), 0);
}

// The chips are one set of choices, read under the sheet's title.
TEST_F(ConnectionLogTest, TheChipsAreOneGroupNamedByTheSheetsTitle) {
    ConnectionLogView* view = open();
    for (const QString& value : {route_filter::proxy, route_filter::direct, route_filter::reject}) {
        // Asks the chip's parent in the accessibility tree, which is where a screen reader finds
        // the name of the group.
        QAccessibleInterface* group = QAccessible::queryAccessibleInterface(view->chip(value))->parent();
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->role(), QAccessible::Grouping);
        EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("连接"));
    }
}

// Each request counts in one chip, 2 + 1 + 2 = 5: the one without a chain goes to proxy, and the
// one with both REJECT and DIRECT goes to reject. The filter is wider: "both" is listed under
// direct as well as under reject, so direct shows two rows while its chip says 1.
TEST_F(ConnectionLogTest, ChipsCountEveryRequestByRouteAndFilterTheList) {
    addRequest(tracker("p", "proxied.example", {"HK 01", "Proxy"}));
    addRequest(tracker("n", "nochain.example", {}));
    addRequest(tracker("d", "direct.example", {"DIRECT"}));
    addRequest(tracker("both", "both.example", {"REJECT", "DIRECT"}));
    addRequest(tracker("r", "ads.example", {"REJECT"}));
    ConnectionLogView* view = open();
    EXPECT_EQ(shownIds(*view), (QStringList{"r", "both", "d", "n", "p"})) << "newest first";
    EXPECT_EQ(chips(*view), "代理 2|直连 1|拦截 2");

    // The steps build on each other: tapping the selected chip clears the filter, and tapping
    // another chip replaces it.
    const struct {
        QString tap;
        std::optional<QString> filter;
        QStringList shown;
    } steps[] = {
        {route_filter::direct, route_filter::direct, {"both", "d"}},
        {route_filter::direct, std::nullopt, {"r", "both", "d", "n", "p"}},
        {route_filter::direct, route_filter::direct, {"both", "d"}},
        {route_filter::reject, route_filter::reject, {"r", "both"}},
        {route_filter::proxy, route_filter::proxy, {"n", "p"}},
    };
    for (const auto& step : steps) {
        QTest::mouseClick(view->chip(step.tap), Qt::LeftButton);
        EXPECT_EQ(view->filter(), step.filter) << step.tap.toStdString();
        EXPECT_EQ(shownIds(*view), step.shown) << step.tap.toStdString();
        EXPECT_EQ(view->countLabel()->text(), QStringLiteral("共 %1 条").arg(step.shown.size()));
        for (const QString& value : {route_filter::proxy, route_filter::direct, route_filter::reject})
            EXPECT_EQ(view->chip(value)->isSelected(), step.filter == value);
    }
    EXPECT_EQ(chips(*view), "代理 2|直连 1|拦截 2") << "the chips ignore the filter";
    // The last step left "n" and "p", so row 0 is the request without a chain. It gets the proxy
    // colour too, in line with how it is counted.
    EXPECT_EQ(ConnectionLogRow::chainColor(view->model()->trackerAt(0)).rgba(), ConnectionLogRow::kProxy);
}

TEST_F(ConnectionLogTest, TheSearchLooksAtTheHostOnlyIgnoringCase) {
    // A request without a host. Its title falls back to the address and port, but the search does
    // not look there, so "93.184" finds nothing.
    TrackerInfo bare = tracker("ip", "", {"DIRECT"});
    addRequest(tracker("g", "www.google.com", {"Proxy"}));
    addRequest(bare);
    ConnectionLogView* view = open();
    EXPECT_EQ(ConnectionLogRow::titleOf(bare), "93.184.216.34:443");
    // The text is used as typed, apart from case: "google " with its trailing space matches no
    // host, and an empty query shows everything.
    const struct {
        QString query;
        QStringList shown;
    } cases[] = {
        {"GOOGLE", {"g"}},
        {"google ", {}},
        {"93.184", {}},
        {"", {"ip", "g"}},
    };
    for (const auto& c : cases) {
        QLineEdit* field = view->searchField();
        field->clear();
        QTest::keyClicks(field, c.query);
        EXPECT_EQ(view->query(), c.query);
        EXPECT_EQ(shownIds(*view), c.shown) << c.query.toStdString();
    }
    // Search and filter together; the count line counts what is shown.
    QTest::keyClicks(view->searchField(), QStringLiteral("www"));
    // "www" leaves only the proxied request, and the direct filter then removes that one too. The
    // count drops to 0 while the chips still count both requests.
    QTest::mouseClick(view->chip(route_filter::direct), Qt::LeftButton);
    EXPECT_EQ(view->countLabel()->text(), "共 0 条");
    EXPECT_EQ(chips(*view), "代理 1|直连 1|拦截 0");
}

TEST_F(ConnectionLogTest, NewRequestsShowWithinTheWindow) {
    ConnectionLogView* view = open();
    addRequest(tracker("a", "a.example", {"DIRECT"}));
    addRequest(tracker("b", "b.example", {"Proxy"}));
    // Both requests are already stored, but the view gathers changes and shows them together once
    // its window has passed; 310 ms is long enough for that.
    EXPECT_EQ(view->model()->rowCount(), 0);
    tick(310ms);
    EXPECT_EQ(shownIds(*view), (QStringList{"b", "a"}));
    EXPECT_EQ(chips(*view), "代理 1|直连 1|拦截 0");
    // A request that arrives after the view is gone must not reach it. There is no expectation to
    // check; the test passes if the last tick runs without a crash.
    delete view;
    addRequest(tracker("c", "c.example"));
    tick(310ms);
}

TEST_F(ConnectionLogTest, TheButtonOpensTheSheetAndANewSheetStartsAfresh) {
    addRequest(tracker("a", "a.example", {"DIRECT"}));
    auto* button = show(new ConnectionLogButton(container));
    button->open();
    tick(400ms);
    auto* sheet = root->findChild<ConnectionLogView*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->model()->rowCount(), 1);
    // Sets a filter and a query, so that there is something the second sheet could wrongly take
    // over.
    sheet->toggleFilter(route_filter::direct);
    sheet->setQuery(QStringLiteral("a."));
    auto* layer = root->findChild<DraggableSheetLayer*>();
    ASSERT_NE(layer, nullptr);
    EXPECT_DOUBLE_EQ(layer->extent(), DraggableSheetLayer::kInitialExtent);
    layer->dismiss();
    // Lets the closing animation run out, and the flush after it lets the old sheet be removed, so
    // the next lookup can only find the new one.
    tick(400ms);
    flush();
    EXPECT_EQ(root->findChild<ConnectionLogView*>(), nullptr);

    button->open();
    tick(400ms);
    sheet = root->findChild<ConnectionLogView*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->query(), "");
    EXPECT_EQ(sheet->filter(), std::nullopt);
}

} // namespace
} // namespace velyn::test
