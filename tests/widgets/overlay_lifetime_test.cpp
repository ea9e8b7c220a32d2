#include "widgets/overlay_fixture.h"

#include "common/completer.h"
#include "common/detached.h"
#include "common/lifetime.h"
#include "widgets/common_dialog.h"
#include "widgets/navigator.h"
#include "widgets/sheets.h"
#include "widgets/status_manager.h"

#include <QLabel>

namespace velyn::test {
namespace {

using std::chrono::milliseconds;

// Closing a page, dialog or sheet while something waits on it, or while it waits on something, is the
// normal case: nobody may be left suspended, and nobody may be resumed onto an object that has gone.
class OverlayLifetimeTest : public OverlayTest {};

QWidget* label() {
    return new QLabel(QStringLiteral("content"));
}

TEST_F(OverlayLifetimeTest, AnOpenerGetsNoneWhenItsLayerIsDestroyedMidTransition) {
    const struct {
        const char* name;
        int width;
        std::function<QCoro::Task<std::optional<QString>>(QWidget&, OverlayHost&)> open;
    } cases[] = {
        {"dialog", 800, [](QWidget&, OverlayHost& host) { return showCommonDialog<QString>(host, label()); }},
        {"side sheet", 1000,
         [](QWidget& view, OverlayHost&) {
             return showSheet<QString>(view, [](SheetType) { return label(); });
         }},
        {"bottom sheet", 500,
         [](QWidget& view, OverlayHost&) {
             return showSheet<QString>(view, [](SheetType) { return label(); });
         }},
        {"draggable sheet", 800,
         [](QWidget& view, OverlayHost&) {
             return showDraggableSheet<QString>(view, [](DraggableSheetLayer&) { return label(); });
         }},
        {"page", 800,
         [](QWidget& view, OverlayHost&) { return BaseNavigator::push<QString>(view, label()); }},
    };
    for (const auto& c : cases) {
        resizeView(c.width, 700);
        auto outcome = start(c.open(*view, *host));
        tick(milliseconds(50)); // mid-opening
        ASSERT_NE(host->topLayer(), nullptr) << c.name;
        delete host->topLayer();
        EXPECT_TRUE(outcome->done) << c.name << ": the opener was left waiting";
        EXPECT_EQ(outcome->value, std::nullopt) << c.name;

        // Closed with a value and destroyed before the queued ending ran: the value still arrives, once.
        auto closed = start(c.open(*view, *host));
        settle();
        OverlayLayer* layer = host->topLayer();
        layer->close(QStringLiteral("chosen"));
        tick(milliseconds(400));
        delete layer;
        settle();
        EXPECT_EQ(closed->value, std::optional<QString>(QStringLiteral("chosen"))) << c.name;
    }
}

TEST_F(OverlayLifetimeTest, TheHostGoingEndsEveryPendingOpener) {
    resizeView(1000, 700);
    // A screen beside the host, as in the program: the view deletes its children with layers still open.
    auto* screen = new QLabel(QStringLiteral("screen"), view.get());
    screen->resize(view->size());
    screen->show();
    auto page = start(BaseNavigator::push<QString>(*view, label()));
    auto sheet = start(showSheet<QString>(*view, [](SheetType) { return label(); }));
    auto dialog = start(showConfirmDialog(*host, QStringLiteral("sure?")));
    host->statusManager().message(QStringLiteral("a notice with its timer running"));
    tick(milliseconds(100));
    view.reset();
    EXPECT_TRUE(page->done && sheet->done && dialog->done);
    settle(milliseconds(5000));
}

// A page that opens a dialog and, when it answers, writes to itself.
class AskingPage final : public QLabel {
public:
    AskingPage()
        : QLabel(QStringLiteral("asking")) {}
    ~AskingPage() override { m_lifetime.end(); }

    QCoro::Task<void> ask(OverlayHost& host) {
        const LifetimeWatch alive = m_lifetime.watch();
        QCoro::Task<std::optional<bool>> asking = showConfirmDialog(host, QStringLiteral("leave?"));
        const std::optional<bool> answer = co_await std::move(asking);
        alive.check();
        answers.append(answer.value_or(false));
    }

    QList<bool> answers;

private:
    OwnerLifetime m_lifetime;
};

TEST_F(OverlayLifetimeTest, APageClosedWhileItsDialogIsOpenIsNotTouchedWhenTheDialogAnswers) {
    auto* page = new AskingPage;
    auto pushed = start(BaseNavigator::push<int>(*view, page));
    settle();
    runDetached(page->ask(*host), QStringLiteral("asking page"));
    settle();
    // The page goes first (its host closes it), then the dialog answers.
    BaseNavigator::pop(*page);
    settle();
    EXPECT_TRUE(pushed->done);
    host->topLayer()->close(true);
    settle();
    EXPECT_EQ(host->topLayer(), nullptr);
}

// A dialog whose button starts a slow operation and closes itself when it ends.
TEST_F(OverlayLifetimeTest, ADialogDismissedWhileItsOperationRunsIsNotTouchedWhenTheOperationEnds) {
    Completer<QString> operation;
    auto* content = new QLabel(QStringLiteral("saving"));
    auto outcome = start(showCommonDialog<QString>(*host, content));
    settle();
    const auto save = [](QLabel* label, Completer<QString> pending) -> QCoro::Task<void> {
        const QPointer<QLabel> alive(label);
        const QString saved = co_await pending;
        if (!alive)
            co_return;
        label->setText(saved);
        closeWith(label, saved);
    };
    runDetached(save(content, operation), QStringLiteral("dialog save"));
    tapOverlay(QPoint(2, 2));
    settle();
    EXPECT_TRUE(outcome->done);
    EXPECT_EQ(outcome->value, std::nullopt);
    operation.complete(QStringLiteral("saved"));
    settle();
}

} // namespace
} // namespace velyn::test
