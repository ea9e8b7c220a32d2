/*
 * Checks searching in a page's bar at two levels: the search mode alone, as a small state machine,
 * and then the scaffold with its real buttons, field and navigation. While a search is open it
 * takes the first back request for itself and blocks the window's close. Leaving it clears the
 * text, tells the page and lifts the block. The page hears each change through a callback that the
 * tests record in order.
 */
#include "list_item_fixture.h"
#include "widgets/navigator.h"
#include "widgets/scaffold/app_bar_button.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/scaffold/scaffold_app_bar.h"
#include "widgets/scaffold/search_mode.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace velyn {
namespace {

// ---- The search mode on its own ---------------------------------------------------------------------------

enum class SearchStep { enter, type, close, exit, back };

// A list of steps with the state expected after the last one. The answers to back requests are
// kept apart from what the page heard, one for each back step.
struct SearchCase {
    const char* name;
    QList<SearchStep> steps;
    bool searching;
    QString text;
    QStringList heard; // what the page was told, in order
    QList<bool> backAnswers = {};
};

TEST(SearchMode, FollowsTheBarsButtonsAndBackRequests) {
    const QString typed = QStringLiteral("ab");
    // Close and back differ on an empty field: close leaves without telling the page anything,
    // while back leaves and still sends the empty text. That is why entering and closing hears
    // nothing, but entering and going back twice hears one empty string.
    const SearchCase cases[] = {
        {"enter opens an empty field", {SearchStep::enter}, true, {}, {}},
        {"typing reports the whole text", {SearchStep::enter, SearchStep::type}, true, typed, {typed}},
        {"close with text empties the field and stays",
         {SearchStep::enter, SearchStep::type, SearchStep::close},
         true,
         {},
         {typed, QString()}},
        {"close with an empty field leaves", {SearchStep::enter, SearchStep::close}, false, {}, {}},
        {"close twice after typing leaves",
         {SearchStep::enter, SearchStep::type, SearchStep::close, SearchStep::close},
         false,
         {},
         {typed, QString()}},
        {"the back arrow clears, tells and leaves",
         {SearchStep::enter, SearchStep::type, SearchStep::exit},
         false,
         {},
         {typed, QString()}},
        {"back while searching is refused and leaves",
         {SearchStep::enter, SearchStep::type, SearchStep::back},
         false,
         {},
         {typed, QString()},
         {false}},
        {"a second back goes through",
         {SearchStep::enter, SearchStep::back, SearchStep::back},
         false,
         {},
         {QString()},
         {false, true}},
        {"the back arrow outside search does nothing", {SearchStep::exit}, false, {}, {}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList heard;
        // The callback holds a reference to this case's list, and the mode is declared after it,
        // so the list outlives the mode.
        SearchMode mode(AppBarSearchState{[&heard](const QString& text) { heard.append(text); }, true, {}});
        int changes = 0;
        mode.onChanged = [&changes] { ++changes; };
        QList<bool> answers;
        for (SearchStep step : c.steps) {
            switch (step) {
            case SearchStep::enter:
                mode.enter();
                break;
            case SearchStep::type:
                mode.edit(typed);
                break;
            case SearchStep::close:
                mode.clear();
                break;
            case SearchStep::exit:
                mode.exit();
                break;
            case SearchStep::back:
                // The answer tells whether the page may be left. It is false when the request was
                // used up by closing the search, which makes the next one come back true.
                answers.append(mode.allowBack());
                break;
            }
        }
        EXPECT_TRUE(mode.isSearchable());
        EXPECT_EQ(mode.isSearching(), c.searching);
        EXPECT_EQ(mode.text(), c.text);
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(answers, c.backAnswers);
        EXPECT_EQ(mode.state()->autoAddSearch, true);
        // The case that begins with exit never opens a search, so no change notice is demanded
        // there.
        if (!c.steps.isEmpty() && c.steps.first() == SearchStep::enter) {
            EXPECT_GT(changes, 0);
        }
    }
}

// A mode built without a search state has no callback to tell, so enter must be ignored and back
// must never be held up.
TEST(SearchMode, APageWithoutSearchCannotEnterAndLetsBackThrough) {
    SearchMode mode;
    mode.enter();
    EXPECT_FALSE(mode.isSearchable());
    EXPECT_FALSE(mode.isSearching());
    EXPECT_TRUE(mode.allowBack());
}

// ---- The scaffold's bar -----------------------------------------------------------------------------------

class ScaffoldSearchTest : public test::PageElementTest {
protected:
    // The page is returned without a parent, so the caller either pushes it or places it in the
    // view. The callback keeps a reference to the caller's list.
    CommonScaffold* searchablePage(QStringList& heard, QList<QWidget*> actions = {}) {
        CommonScaffold::Options options;
        options.title = QStringLiteral("Logs");
        options.actions = std::move(actions);
        options.searchState =
            AppBarSearchState{[&heard](const QString& text) { heard.append(text); }, true, {}};
        return new CommonScaffold(new QWidget, std::move(options));
    }

    static ScaffoldAppBar& barOf(CommonScaffold& page) { return *page.builtAppBar(); }
    static void click(QWidget* widget) {
        // A missing button ends this helper only, not the calling test, which goes on with its
        // next line.
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        QApplication::processEvents();
    }
};

TEST_F(ScaffoldSearchTest, ASearchOnAPushedPageTakesTheFirstBackAndBlocksTheWindowsClose) {
    QStringList heard;
    auto* action = new QLabel(QStringLiteral("action"));
    CommonScaffold* page = searchablePage(heard, {action});
    // The task ends when the page is left, so its done flag shows whether a back request really
    // closed the page.
    const auto left = test::start(BaseNavigator::push<int>(*view, page));
    settle();
    ScaffoldAppBar& bar = barOf(*page);
    EXPECT_TRUE(bar.backButton()->isVisible());
    EXPECT_TRUE(action->isVisible());

    click(bar.searchButton());
    flush();
    ASSERT_NE(bar.searchBar(), nullptr);
    EXPECT_TRUE(page->isSearching());
    EXPECT_TRUE(bar.searchBar()->field()->hasFocus());
    EXPECT_EQ(bar.searchBar()->field()->placeholderText(), QStringLiteral("Search"));
    EXPECT_FALSE(action->isVisible()) << "the page's own actions hide while searching";
    // Opening the search has to block the window's close, so that the platform's back reaches the
    // search first.
    EXPECT_TRUE(link.blocked);

    QTest::keyClicks(bar.searchBar()->field(), QStringLiteral("ip"));
    // Each key reports the whole field, not the new letter.
    EXPECT_EQ(heard, (QStringList{QStringLiteral("i"), QStringLiteral("ip")}));

    // This request is refused by the search mode and closes the search; the page itself stays on
    // the stack.
    host->topLayer()->handleBack();
    flush();
    EXPECT_FALSE(page->isSearching());
    EXPECT_EQ(heard.last(), QString()) << "the page hears the empty text before the field goes";
    EXPECT_EQ(bar.searchBar(), nullptr);
    EXPECT_TRUE(action->isVisible());
    EXPECT_FALSE(link.blocked);
    // Settling first gives a wrongly started pop the time to finish, so the check below would
    // notice it.
    settle();
    EXPECT_FALSE(left->done) << "the first back only closed the search";

    host->topLayer()->handleBack();
    settle();
    EXPECT_TRUE(left->done);
}

TEST_F(ScaffoldSearchTest, CloseEmptiesAFieldWithTextAndLeavesAnEmptyOne) {
    QStringList heard;
    auto* page = searchablePage(heard);
    // Placing the page straight in the view, without the navigator, is what makes it a page that
    // cannot be left.
    page->setParent(view.get());
    page->resize(view->size());
    page->show();
    flush();
    ScaffoldAppBar& bar = barOf(*page);
    EXPECT_FALSE(bar.backButton()->isVisible()) << "a page that cannot be left shows no back button";

    click(bar.searchButton());
    QTest::keyClicks(bar.searchBar()->field(), QStringLiteral("x"));
    // The first click on the close button finds text and only empties the field; the second finds
    // it empty and leaves the search.
    click(bar.searchBar()->closeButton());
    EXPECT_TRUE(page->isSearching());
    EXPECT_EQ(bar.searchBar()->field()->text(), QString());
    EXPECT_EQ(heard, (QStringList{QStringLiteral("x"), QString()}));

    click(bar.searchBar()->closeButton());
    flush();
    EXPECT_FALSE(page->isSearching());
    EXPECT_EQ(heard.size(), 2) << "leaving an empty field tells nothing new";

    // Escape in the field outside a pushed page leaves the search the same way.
    click(bar.searchButton());
    QTest::keyClicks(bar.searchBar()->field(), QStringLiteral("y"));
    QTest::keyClick(bar.searchBar()->field(), Qt::Key_Escape);
    flush();
    EXPECT_FALSE(page->isSearching());
    // The field still held text, so leaving with Escape reports an empty string after it.
    EXPECT_EQ(heard.last(), QString());
}

TEST_F(ScaffoldSearchTest, APageWithoutSearchHasNoSearchButtonAndLeavesOnTheFirstBack) {
    auto* page = new BaseScaffold(QStringLiteral("About"), {}, new QWidget);
    const auto left = test::start(BaseNavigator::push<int>(*view, page));
    settle();
    EXPECT_EQ(page->builtAppBar()->searchButton(), nullptr);
    EXPECT_EQ(page->builtAppBar()->title(), QStringLiteral("About"));
    click(page->builtAppBar()->backButton());
    settle();
    EXPECT_TRUE(left->done);
    // Counts the calls instead of reading the blocked flag, so a block that was set and lifted
    // again would be noticed too.
    EXPECT_EQ(link.blockCalls, 0);
}

TEST_F(ScaffoldSearchTest, APageClosedWhileSearchingLiftsTheBlock) {
    QStringList heard;
    CommonScaffold* page = searchablePage(heard);
    const auto left = test::start(BaseNavigator::push<int>(*view, page));
    settle();
    click(barOf(*page).searchButton());
    flush();
    // Without a block in place here, the last check would pass without proving anything.
    ASSERT_TRUE(link.blocked);
    // Pops the page directly and so goes past the search's refusal, which leaves the block to be
    // lifted by the page's closing.
    BaseNavigator::pop(*page);
    settle();
    EXPECT_TRUE(left->done);
    EXPECT_FALSE(link.blocked);
}

} // namespace
} // namespace velyn
