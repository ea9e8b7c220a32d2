/*
 * Drives the log page from the store to the screen: lines go into the container's log store, the
 * page's model takes them up when a short window ends, and the tests read back the rows, the
 * scroll position, the clipboard and the exported file. A rig attaches a controller to the
 * fixture's container and answers for the save dialog, so an export runs through the picker to a
 * real file. Lines added before a page opens are there at once; for lines added later a test must
 * tick past the window before it reads the model. Tests that open twice delete the first page
 * before.
 */
#include "views/logs/list_fixture.h"

#include "app_controller.h"
#include "desktop/picker.h"
#include "logs/follow_button.h"
#include "logs/logs_view.h"
#include "logs_controller_ext.h"
#include "widgets/scaffold/common_scaffold.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>

namespace velyn::test {
namespace {

// The page's services over a real controller attached to the test's container, the save dialog answered
// by the test: the path it gives as chosen, none for cancel, or a failure.
class ExportRig {
public:
    class Dialog final : public SaveFileDialog {
    public:
        // As this is a coroutine, the throw does not leave the call itself: it is kept in the task
        // and comes out where the picker's side awaits it. The name and folder are noted first, so
        // a failing ask is recorded too.
        QCoro::Task<std::optional<QString>> chooseSavePath(const QString& name, const QString& folder) override {
            asked << name;
            folders << folder;
            if (onAsk)
                onAsk();
            if (fail)
                throw std::runtime_error("the dialog could not be shown");
            co_return chosen;
        }
        // Unset by default, so a rig nobody touched behaves like a cancelled dialog.
        std::optional<QString> chosen;
        bool fail = false;
        // Runs on each ask, before the answer or the failure, which lets a test look at the state
        // an export is in while the dialog would be open.
        std::function<void()> onAsk;
        QStringList asked;
        QStringList folders;
    };

    // The download folder is looked up through appPath() when the picker calls the function, not
    // while the rig is being built.
    explicit ExportRig(ProviderContainer& container)
        : picker(dialog, []() -> QCoro::Task<QString> { co_return co_await appPath().downloadDirPath(); })
        , services(app) {
        app.attachWithoutInit(container);
        // Hands over this rig's own picker by address, which is how a press of the export button
        // ends at the test's dialog.
        app.logs().setPicker(&picker);
    }

    // The order matters: members are built from top to bottom and destroyed in reverse. The picker
    // is built over the dialog and the services over the controller, so those two must stand
    // before them.
    AppController app;
    Dialog dialog;
    Picker picker;
    AppLogsServices services;
};

class LogsViewTest : public ListFixture {
protected:
    // Builds a fresh rig before the page, because the page is made from the rig's services.
    // Assigning it destroys the rig of an earlier call, so a page from that call should be deleted
    // first.
    LogsView* open() {
        rig = std::make_unique<ExportRig>(container);
        return show(new LogsView(rig->services));
    }

    // Reads the model row by row from 0, so the result has the page's order, newest first, after
    // search and keywords have been applied.
    static QStringList shownPayloads(const LogsView& view) {
        QStringList payloads;
        for (int row = 0; row < view.model()->rowCount(); ++row)
            payloads << view.model()->at(row).payload;
        return payloads;
    }

    // Every file under the temporary folder, the program's own folder in it included.
    QStringList tempFiles() const {
        QStringList files;
        // Hidden files and subfolders count too, so an empty result means that no file is left at
        // any depth.
        QDirIterator it(dir.filePath(QStringLiteral("tmp")), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    // Null until open() has run, so tests set up the dialog's answer only after opening the page.
    // Being a member of the derived fixture, it is destroyed before the members of the base.
    std::unique_ptr<ExportRig> rig;
};

TEST_F(LogsViewTest, OpensOnTheHeldLinesNewestFirstAndShowsTheEmptyStateWithoutThem) {
    {
        LogsView* view = open();
        EXPECT_TRUE(view->isEmptyShown());
        delete view;
    }
    // Both lines are stored while no page is open, so the rows come from the page's first reading
    // of the store and need no tick.
    addLog(logLine(LogLevel::info, QStringLiteral("first")));
    addLog(logLine(LogLevel::error, QStringLiteral("second")));
    LogsView* view = open();
    EXPECT_FALSE(view->isEmptyShown());
    EXPECT_EQ(shownPayloads(*view), (QStringList{"second", "first"}));
    EXPECT_TRUE(view->state().autoScrollToEnd);
}

TEST_F(LogsViewTest, SearchAndLevelKeywordsNarrowTheLines) {
    addLog(logLine(LogLevel::info, QStringLiteral("dial tcp ok")));
    addLog(logLine(LogLevel::warning, QStringLiteral("slow answer")));
    addLog(logLine(LogLevel::info, QStringLiteral("a Warning in the text")));
    addLog(logLine(LogLevel::error, QStringLiteral("dial failed")));
    LogsView* view = open();

    const struct {
        QString query;
        QStringList keywords;
        QStringList expected;
    } cases[] = {
        {{}, {}, {"dial failed", "a Warning in the text", "slow answer", "dial tcp ok"}},
        // The level's name matches in any case, and so does the text.
        {"WARN", {}, {"a Warning in the text", "slow answer"}},
        {"dial", {"error"}, {"dial failed"}},
        {{}, {"info"}, {"a Warning in the text", "dial tcp ok"}},
        // A line has one level.
        {{}, {"info", "error"}, {}},
    };
    // Both filters are set anew in each round, so nothing carries over from the case before. They
    // must hold together: "dial" with the keyword "error" keeps "dial failed" and drops "dial tcp
    // ok", which is an info line. The rows are read right after the calls, so a filter does not
    // wait for the window that new lines wait for.
    for (const auto& c : cases) {
        view->onSearch(c.query);
        view->onKeywordsUpdate(c.keywords);
        EXPECT_EQ(shownPayloads(*view), c.expected) << c.query.toStdString() << " " << c.keywords.join(',').toStdString();
        EXPECT_EQ(view->isEmptyShown(), c.expected.isEmpty());
    }
}

TEST_F(LogsViewTest, PressingALevelChipAddsItsLevelOnceAsAKeyword) {
    addLog(logLine(LogLevel::info, QStringLiteral("one")));
    addLog(logLine(LogLevel::warning, QStringLiteral("two")));
    addLog(logLine(LogLevel::info, QStringLiteral("three")));
    LogsView* view = open();
    tick(0ms);
    QListView* list = view->listView();
    // The chip's place is worked out from the row's rectangle by the delegate. The click goes to
    // the viewport, since that is the widget on which an item view receives its mouse events.
    const auto pressChip = [&](int row) {
        const QRect rect = list->visualRect(view->model()->index(row));
        const QPoint at = LogItemDelegate::chipRect(rect, view->model()->at(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        tick(0ms);
    };
    pressChip(0); // "three", info
    // This must hold before the next press: the rows were "three", "two", "one", and only with
    // "two" filtered out does row 1 mean "one".
    ASSERT_EQ(shownPayloads(*view), (QStringList{"three", "one"}));
    pressChip(1); // "one", info
    // The second press finds "info" already chosen, so the list keeps one entry, both in the
    // scaffold and in the page's state.
    EXPECT_EQ(view->scaffold()->keywords(), QStringList{"info"});
    EXPECT_EQ(view->state().keywords, QList<QString>{"info"});
    EXPECT_EQ(shownPayloads(*view), (QStringList{"three", "one"}));
}

TEST_F(LogsViewTest, ABurstOfLinesShowsOnceAtTheEndOfTheWindowInsertedAtTheTop) {
    addLog(logLine(LogLevel::info, QStringLiteral("held")));
    LogsView* view = open();
    // The spies start after the page is open, so its first filling is not counted.
    QSignalSpy resets(view->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(view->model(), &QAbstractItemModel::rowsInserted);
    for (int i = 0; i < 50; ++i) {
        addLog(logLine(LogLevel::info, QStringLiteral("burst %1").arg(i)));
        tick(2ms);
    }
    EXPECT_EQ(view->model()->rowCount(), 1) << "nothing before the window ends";
    tick(200ms);
    ASSERT_EQ(view->model()->rowCount(), 51);
    EXPECT_EQ(view->model()->at(0).payload, "burst 49");
    // One insertion carries the whole burst. Its arguments are the parent, the first row and the
    // last row: 0 to 49, which pushes "held" from row 0 to row 50 and makes 51 rows.
    EXPECT_EQ(inserts.size(), 1);
    EXPECT_EQ(inserts[0][1].toInt(), 0);
    EXPECT_EQ(inserts[0][2].toInt(), 49);
    EXPECT_EQ(resets.size(), 0);
}

TEST_F(LogsViewTest, AtTheStoresLimitTheOldestRowsLeaveAtTheBottom) {
    for (int i = 0; i < int(AppState::kLogsCapacity); ++i)
        addLog(logLine(LogLevel::info, QStringLiteral("line %1").arg(i)));
    LogsView* view = open();
    QSignalSpy removals(view->model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy resets(view->model(), &QAbstractItemModel::modelReset);
    addLog(logLine(LogLevel::info, QStringLiteral("newest a")));
    addLog(logLine(LogLevel::info, QStringLiteral("newest b")));
    tick(310ms);
    ASSERT_EQ(view->model()->rowCount(), int(AppState::kLogsCapacity));
    EXPECT_EQ(view->model()->at(0).payload, "newest b");
    EXPECT_EQ(view->model()->at(view->model()->rowCount() - 1).payload, "line 2");
    // Both dropped rows leave in one removal, without a reset, which would lose the reader's place
    // in the list.
    ASSERT_EQ(removals.size(), 1);
    EXPECT_EQ(resets.size(), 0);

    // A full set-up empties the store: the page follows within the window.
    container.notifier(logsProvider).setState(FixedList<Log>(500));
    tick(310ms);
    EXPECT_TRUE(view->isEmptyShown());
}

TEST_F(LogsViewTest, FollowsTheNewestUntilTheUserScrollsThenStaysWhereTheyAre) {
    for (int i = 0; i < 60; ++i)
        addLog(logLine(LogLevel::info, QStringLiteral("line %1").arg(i)));
    LogsView* view = open();
    QScrollBar* bar = view->listView()->verticalScrollBar();
    // Sixty lines must be taller than the viewport, or there would be nothing to scroll and the
    // checks below would pass without meaning.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);

    // Following: new lines arrive at the top, in view.
    addLog(logLine(LogLevel::info, QStringLiteral("new 1")));
    tick(310ms);
    // The first wait lets the window end; this one leaves time for a scroll to finish before the
    // position is read.
    tick(250ms);
    EXPECT_EQ(bar->value(), 0);

    // The user scrolls into older lines: following stops and the rows read stay in place.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    tick(0ms);
    EXPECT_FALSE(view->state().autoScrollToEnd);
    // The point lies in the topmost visible row. Its payload is compared, not its row number,
    // because the two lines that arrive above shift the number by 2 while the text under the point
    // must stay.
    const QModelIndex topBefore = view->listView()->indexAt(QPoint(10, 10));
    const QString readBefore = view->model()->at(topBefore.row()).payload;
    addLog(logLine(LogLevel::info, QStringLiteral("new 2")));
    addLog(logLine(LogLevel::info, QStringLiteral("new 3")));
    tick(310ms);
    tick(250ms);
    const QModelIndex topAfter = view->listView()->indexAt(QPoint(10, 10));
    EXPECT_EQ(view->model()->at(topAfter.row()).payload, readBefore);

    // The floating button brings the newest back and follows again.
    QTest::mouseClick(view->followButton(), Qt::LeftButton);
    tick(250ms);
    EXPECT_TRUE(view->state().autoScrollToEnd);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(LogsViewTest, ClosingWithinTheWindowAppliesNothingAfterwards) {
    LogsView* view = open();
    // The spies are read after the model is gone; a QSignalSpy keeps what it recorded when its
    // sender is destroyed.
    QSignalSpy inserted(view->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(view->model(), &QAbstractItemModel::modelReset);
    // QPointer turns null when the object is destroyed, which shows that the model goes with its
    // page.
    const QPointer<LogListModel> model = view->model();
    addLog(logLine(LogLevel::info, QStringLiteral("late")));
    tick(100ms);
    EXPECT_EQ(inserted.size(), 0) << "the line waits for the end of the window";
    delete view;
    EXPECT_TRUE(model.isNull());
    tick(400ms);
    addLog(logLine(LogLevel::info, QStringLiteral("later")));
    tick(400ms);
    EXPECT_EQ(inserted.size(), 0);
    EXPECT_EQ(reset.size(), 0);
    // The store carried on untouched (no failure logged into it), and a page opened now shows both.
    EXPECT_EQ(container.read(logsProvider).list().size(), 2);
    EXPECT_EQ(shownPayloads(*open()), (QStringList{"later", "late"}));
}

TEST_F(LogsViewTest, ALongLineShowsWholeWithItsLineBreaksAsSelectableText) {
    // Over 400 characters with a break near the start and one before the end, so the text has both
    // breaks of its own and places where it must wrap.
    QString text = QStringLiteral("core: dial tcp 203.0.113.7:443: connect failed\n");
    while (text.size() < 400)
        text += QStringLiteral("retrying the handshake with the next address of the group; ");
    text += QStringLiteral("\nlast: timeout");
    addLog(logLine(LogLevel::error, QStringLiteral("short")));
    addLog(logLine(LogLevel::error, text));
    LogsView* view = open();
    LogListView& list = *view->listView();
    const int width = list.viewport()->width();

    // Every character shows: the lines wrap and none is cut; the row is as high as they are.
    const QStringList lines = LogItemDelegate::shownLines(text, width);
    EXPECT_GE(lines.size(), 5);
    // A break in the text ends a shown line and is not kept in it, while wrapping drops no
    // character. Joined with nothing between them, the shown lines therefore equal the text
    // without its breaks.
    EXPECT_EQ(lines.join(QString()), QString(text).remove(QLatin1Char('\n')));
    EXPECT_EQ(lines.first(), QStringLiteral("core: dial tcp 203.0.113.7:443: connect failed"));
    EXPECT_EQ(lines.last(), QStringLiteral("last: timeout"));
    // The long line was added last, so it is row 0 and "short" is row 1.
    const QModelIndex longRow = view->model()->index(0);
    EXPECT_EQ(list.visualRect(longRow).height(), LogItemDelegate::rowHeight(text, width));
    EXPECT_GT(list.visualRect(longRow).height(), list.visualRect(view->model()->index(1)).height() + 60);

    // Narrower, the row is as high as its text laid out anew in the new width, not as before.
    list.resize(list.width() - 200, list.height());
    // Lays the rows out at once instead of leaving it to the view's delayed layout, so the heights
    // read below belong to the new width.
    list.doItemsLayout();
    const int narrower = list.viewport()->width();
    ASSERT_LT(narrower, width);
    EXPECT_GT(LogItemDelegate::rowHeight(text, narrower), LogItemDelegate::rowHeight(text, width));
    EXPECT_EQ(list.visualRect(longRow).height(), LogItemDelegate::rowHeight(text, narrower));

    // The pointer over the row: its text becomes selectable, whole, with the menu of copy and select all.
    const QPoint inText = list.visualRect(longRow).topLeft() + QPoint(40, 14);
    QMouseEvent move(QEvent::MouseMove, inText, list.viewport()->mapToGlobal(inText), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so the selectable text can be looked up on
    // the next line.
    QApplication::sendEvent(list.viewport(), &move);
    QPlainTextEdit* selectable = list.selectableText();
    ASSERT_NE(selectable, nullptr);
    EXPECT_EQ(selectable->toPlainText(), text);
    EXPECT_TRUE(selectable->isReadOnly());
    EXPECT_TRUE(selectable->textInteractionFlags() & Qt::TextSelectableByMouse);
    // createStandardContextMenu leaves the menu to its caller, hence the unique_ptr. The actions
    // are found by the object names Qt gives them, which do not change with the language.
    std::unique_ptr<QMenu> menu(selectable->createStandardContextMenu());
    QAction* copy = menu->findChild<QAction*>(QStringLiteral("edit-copy"));
    QAction* selectAll = menu->findChild<QAction*>(QStringLiteral("select-all"));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(selectAll, nullptr);
    selectAll->trigger();
    // Only the lengths are compared: selectedText() has a paragraph separator, U+2029, where the
    // text has a line break, so the characters differ but the count is the same.
    EXPECT_EQ(selectable->textCursor().selectedText().size(), text.size());

    // With a selection it stays while the pointer moves on to another row.
    list.showSelectableText(view->model()->index(1));
    EXPECT_EQ(list.selectableText(), selectable);
}

TEST_F(LogsViewTest, SelectedLinesAreCopiedWholeNewestFirst) {
    addLog(logLine(LogLevel::info, QStringLiteral("older line")));
    // Long enough to be wrapped on screen, so the copy shows that the payload is taken and not the
    // wrapped lines.
    addLog(logLine(LogLevel::info, QString(400, QLatin1Char('x')) + QStringLiteral(" end")));
    LogsView* view = open();
    view->listView()->selectAll();
    view->listView()->setFocus();
    QTest::keySequence(view->listView(), QKeySequence::Copy);
    // Both rows reach the clipboard in one write, with a line break between them and none after
    // the last.
    ASSERT_EQ(clipboard.texts.size(), 1);
    EXPECT_EQ(clipboard.texts[0], QString(400, QLatin1Char('x')) + QStringLiteral(" end\nolder line"));
}

TEST_F(LogsViewTest, ExportWritesEveryHeldLineToTheChosenPlaceAndSaysSo) {
    addLog(logLine(LogLevel::info, QStringLiteral("GET /sub?token=<redacted>"), 1));
    addLog(logLine(LogLevel::error, QStringLiteral("dial failed"), 2));
    LogsView* view = open();
    view->onSearch(QStringLiteral("dial")); // the export ignores the filter
    const QString target = dir.filePath(QStringLiteral("chosen.log"));
    rig->dialog.chosen = target;
    QList<QFileDevice::Permissions> prepared;
    rig->dialog.onAsk = [&] {
        for (const QString& name : tempFiles())
            prepared << QFile::permissions(dir.filePath(QStringLiteral("tmp/")) + name);
    };
    QTest::mouseClick(view->exportButton(), Qt::LeftButton);
    // The press only starts the export, which goes on in the event loop. The success message is
    // what the test waits for, and the target must be complete by then because it is read straight
    // away.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.dialogs.isEmpty(); }, 5000));

    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file runs oldest first, the reverse of the page, with a line break between entries and
    // none at the end. Both lines are in it although the search for "dial" hides the first.
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              "Log(logLevel: LogLevel.info, payload: GET /sub?token=<redacted>, dateTime: 2025-01-01 08:00:01)\n"
              "Log(logLevel: LogLevel.error, payload: dial failed, dateTime: 2025-01-01 08:00:02)");
    EXPECT_EQ(messages.dialogs, QStringList{"tip: Export Success"});
    EXPECT_TRUE(rig->dialog.asked.value(0).startsWith("Velyn_"));
    EXPECT_EQ(rig->dialog.folders.value(0), dir.filePath(QStringLiteral("downloads")));
    EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(',').toStdString();
    // While the dialog was open the prepared file was there, readable by its owner only.
    ASSERT_EQ(prepared.size(), 1);
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                        QFileDevice::WriteOther;
    EXPECT_EQ(prepared[0] & others, QFileDevice::Permissions());
}

TEST_F(LogsViewTest, ACancelledOrFailedExportShowsNoSuccessAndLeavesNoFileBehind) {
    addLog(logLine(LogLevel::info, QStringLiteral("line")));
    LogsView* view = open();
    rig->dialog.chosen.reset();
    QTest::mouseClick(view->exportButton(), Qt::LeftButton);
    // A cancelled export gives no message to wait for, so the test waits until the dialog has been
    // asked and then ticks a little to let the rest of the export run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig->dialog.asked.size() == 1; }, 5000));
    tick(50ms);
    EXPECT_TRUE(messages.dialogs.isEmpty());
    EXPECT_TRUE(messages.notices.isEmpty());
    EXPECT_TRUE(tempFiles().isEmpty());

    // The same page tries again. The failure is thrown before the dialog's answer is looked at,
    // and it must come out as a notice, not as a message dialog.
    rig->dialog.fail = true;
    QTest::mouseClick(view->exportButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.notices.isEmpty(); }, 5000));
    EXPECT_TRUE(messages.dialogs.isEmpty());
    EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(',').toStdString();
}

TEST(ExportFile, ThePreparedFileIsGoneWhenWritingItFails) {
    QTemporaryDir dir;
    class Dialog final : public SaveFileDialog {
    public:
        QCoro::Task<std::optional<QString>> chooseSavePath(const QString&, const QString&) override {
            co_return std::nullopt;
        }
    } dialog;
    Picker picker(dialog, {});
    // A prepared file whose folder is a file: writing fails, and nothing is left.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    bool threw = false;
    bool done = false;
    // The lambda captures nothing and takes all it needs as parameters, because a coroutine's
    // frame holds its parameters but not the captures of the lambda, which may be gone when it
    // resumes.
    auto run = [](Picker& picker, QString path, bool& threw, bool& done) -> QCoro::Task<void> {
        QList<Log> lines{logLine(LogLevel::info, QStringLiteral("x"))};
        try {
            QCoro::Task<bool> exporting = exportLogsWith(std::move(lines), std::move(path), picker);
            co_await std::move(exporting);
        } catch (const std::exception&) {
            threw = true;
        }
        // Set on both ways out, so an export that wrongly succeeds fails the check of threw
        // instead of running into the time limit.
        done = true;
    };
    QCoro::Task<void> task = run(picker, dir.filePath(QStringLiteral("blocker/temp1")), threw, done);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    EXPECT_TRUE(threw);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"blocker"});
}

} // namespace
} // namespace velyn::test
