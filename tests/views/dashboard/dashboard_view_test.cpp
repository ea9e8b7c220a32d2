// The dashboard column: its order, its staggered entrances, its placeholders and the floating button.

#include "views/dashboard/dashboard_fixture.h"

#include "common/detached.h"
#include "connections/connection_log.h"
#include "dashboard/connection_button.h"
#include "dashboard/dashboard_view.h"
#include "dashboard/header_view.h"
#include "dashboard/node_selection_card.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/decoration_ticker.h"
#include "widgets/motion/entrance.h"
#include "widgets/motion/render.h"
#include "widgets/navigator.h"

#include <QLabel>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace velyn::test {
namespace {

class DashboardViewTest : public DashboardTest {
protected:
    TavoDashboardView* showView(DashboardSlots parts = {}, QSize size = QSize(420, 760)) {
        view = new TavoDashboardView(actions, std::move(parts));
        show(view, size);
        return view;
    }
    QStringList entryNames() const {
        QStringList names;
        for (motion::EntranceBox* box : view->entries())
            names << box->child()->objectName();
        return names;
    }
    QList<motion::EntranceBox::Phase> phases() const {
        QList<motion::EntranceBox::Phase> all;
        for (motion::EntranceBox* box : view->entries())
            all << box->phase();
        return all;
    }

    // The core connected, the proxy started and the address known, and the button's way to its connected
    // face run through.
    void connectFully() {
        container.notifier(initProvider).setState(true);
        setCore(CoreStatus::connected);
        setStarted(true);
        setDetection(false, ip());
        tick(1500ms);
    }

    TavoDashboardView* view = nullptr;
};

TEST_F(DashboardViewTest, TheColumnHasItsFixedOrderWithPlaceholdersForCardsNotGiven) {
    DashboardSlots parts;
    parts.proxyMode = [] {
        auto* card = new QLabel(QStringLiteral("mode"));
        card->setObjectName(QStringLiteral("proxyModeCard"));
        return card;
    };
    parts.statistics = [] { return static_cast<QWidget*>(nullptr); };
    showView(parts);
    EXPECT_EQ(entryNames(), (QStringList{"dashboardHeader", "noticesSlot", "nodeSelectionCard",
                                         "nodeUpdateTimeSlot", "proxyModeCard", "tunToggleSlot",
                                         "infoCardsSlot", "statisticsSlot", "connectionLogSlot"}));
    // Each placeholder keeps a card's height.
    for (motion::EntranceBox* box : view->entries()) {
        if (box->child()->objectName().endsWith(QStringLiteral("Slot"))) {
            EXPECT_GT(box->sizeHint().height(), 40) << box->child()->objectName().toStdString();
        }
    }
}

TEST_F(DashboardViewTest, CardsEnterIn80msStepsAndTheButtonAtTheSecondStep) {
    using Phase = motion::EntranceBox::Phase;
    showView();
    tick(0ms);
    EXPECT_NE(phases().value(0), Phase::waiting);
    EXPECT_EQ(phases().value(1), Phase::waiting);
    tick(85ms);
    // The notices and the node card together.
    EXPECT_NE(phases().value(1), Phase::waiting);
    EXPECT_NE(phases().value(2), Phase::waiting);
    EXPECT_EQ(phases().value(3), Phase::waiting);
    EXPECT_EQ(view->buttonEntrance()->phase(), Phase::waiting);
    tick(80ms);
    EXPECT_NE(phases().value(3), Phase::waiting);
    EXPECT_NE(view->buttonEntrance()->phase(), Phase::waiting);
    EXPECT_EQ(phases().value(4), Phase::waiting);
    tick(390ms); // 555 ms
    EXPECT_EQ(phases().value(8), Phase::waiting);
    tick(600ms);
    for (Phase phase : phases())
        EXPECT_EQ(phase, Phase::entered);
}

TEST_F(DashboardViewTest, TheButtonFloats20pxFromTheCornerAboveTheScrollingColumn) {
    for (const QSize size : {QSize(420, 760), QSize(1036, 760)}) {
        showView({}, size);
        tick(1000ms);
        const QRect face = view->connectButton()->geometry().translated(view->buttonEntrance()->pos());
        EXPECT_EQ(face.size(), QSize(88, 88));
        EXPECT_EQ(view->width() - face.right() - 1, 20);
        EXPECT_EQ(view->height() - face.bottom() - 1, 20);

        // The column scrolls beneath it and ends with 80 px to spare.
        QScrollBar* bar = view->scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
        flush();
        EXPECT_EQ(view->connectButton()->geometry().translated(view->buttonEntrance()->pos()), face);
        const QWidget* last = view->entries().last();
        const int lastBottom = last->mapTo(view->scrollArea()->widget(), QPoint(0, last->height())).y();
        EXPECT_GE(view->scrollArea()->widget()->height() - lastBottom, TavoDashboardView::kEndSpace);
        // The column stays within its width on a wide window.
        EXPECT_LE(last->width(), TavoDashboardView::kMaxColumnWidth);
    }
}

TEST_F(DashboardViewTest, NothingTicksWhenNothingMovesOrNobodyLooks) {
    // Idle: the core not started yet, the proxy stopped.
    showView();
    tick(1000ms);
    EXPECT_EQ(motion::AnimationController::runningCount(), 0);

    // Connected: the dot pulses and the button's ripples run while shown...
    container.notifier(initProvider).setState(true);
    setCore(CoreStatus::connected);
    setStarted(true);
    setDetection(false, ip());
    tick(100ms);
    EXPECT_GE(motion::AnimationController::runningCount(), 2);
    // ...and stop once the dashboard is hidden (another tab, say).
    view->hide();
    tick(3500ms);
    EXPECT_EQ(motion::AnimationController::runningCount(), 0);
    view->show();
    tick(100ms);
    EXPECT_GE(motion::AnimationController::runningCount(), 2);

    // A paused window (hidden or minimised a while) ends them too, and they come back with it.
    render().pause();
    tick(Render::pauseDelay + 100ms);
    EXPECT_TRUE(render().isPaused());
    EXPECT_EQ(motion::AnimationController::runningCount(), 0);
    render().resume();
    tick(100ms);
    EXPECT_GE(motion::AnimationController::runningCount(), 2);
}

QCoro::Task<void> pushPage(QWidget& context, QWidget* page) {
    co_await BaseNavigator::push<int>(context, page);
}

// Connected, the ripples and the dot's pulse share the one decoration ticker; a page over the dashboard or
// a minimised window stops them at once (before painting pauses), and they run again when seen.
TEST_F(DashboardViewTest, DecorationsStopWhileAPageCoversTheDashboardOrTheWindowIsMinimised) {
    const motion::DecorationTicker& ticker = motion::DecorationTicker::instance();
    showView();
    connectFully();
    ASSERT_EQ(view->connectButton()->phase(), ConnectPhase::connected);
    const auto running = [&] {
        return ticker.isTicking() && ticker.joinedCount() == 2 && motion::AnimationController::runningCount() == 2;
    };
    const auto still = [&] {
        const qreal ripple = view->connectButton()->rippleValue();
        const qreal pulse = view->header()->dot()->pulse();
        tick(1000ms);
        return !ticker.isTicking() && motion::AnimationController::runningCount() == 0 &&
               view->connectButton()->rippleValue() == ripple && view->header()->dot()->pulse() == pulse;
    };
    EXPECT_TRUE(running());

    runDetached(pushPage(*view, new QLabel(QStringLiteral("page"))), QStringLiteral("page"));
    settle();
    ASSERT_TRUE(overlay->coversView());
    EXPECT_TRUE(still()) << "ticking under a page";
    overlay->topLayer()->dismiss();
    settle();
    EXPECT_TRUE(running()) << "not back once the page went";

    root->showMinimized();
    flush();
    EXPECT_FALSE(render().isPaused());
    EXPECT_TRUE(still()) << "ticking in a minimised window";
    root->showNormal();
    tick(100ms);
    EXPECT_TRUE(running()) << "not back with the window";
}

// Counts the paint events of widgets, by the object each went to.
class PaintTally final : public QObject {
public:
    explicit PaintTally(const QList<QWidget*>& widgets) {
        for (QWidget* widget : widgets)
            widget->installEventFilter(this);
    }
    QHash<QObject*, int> paints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints[watched];
        return false;
    }
};

// Connected: the ripples' frames repaint the button's backdrop alone, never the card scrolled under the
// ripples nor the button under the backdrop; the status dot's pulse repaints the dot, not the header.
TEST_F(DashboardViewTest, RippleFramesRepaintTheBackdropAloneAndPulsesTheDotAlone) {
    DashboardSlots parts;
    parts.connectionLog = [this] { return new ConnectionLogButton(container); };
    showView(parts);
    // Just as tall as the column: the header shows at the top and the last card under the ripples, with
    // nothing to scroll. (The root lays the view out at its hint's height.)
    view->setMinimumHeight(view->scrollArea()->widget()->sizeHint().height());
    connectFully();
    ASSERT_EQ(view->connectButton()->phase(), ConnectPhase::connected);
    ASSERT_TRUE(view->header()->dot()->isPulsing());
    auto* log = view->findChild<ConnectionLogButton*>();
    ASSERT_NE(log, nullptr);
    QWidget* backdrop = view->findChild<QWidget*>(QStringLiteral("connectionButtonBackdrop"));
    ASSERT_NE(backdrop, nullptr);
    ASSERT_EQ(view->scrollArea()->verticalScrollBar()->maximum(), 0);
    ASSERT_TRUE(QRect(log->mapTo(view, QPoint(0, 0)), log->size()).intersects(backdrop->geometry()))
        << "the last card lies under the ripples";
    QList<QWidget*> logRows{log};
    logRows += log->findChildren<QWidget*>();
    HeaderView* header = view->header();
    PaintTally tally(QList<QWidget*>{backdrop, header->dot(), header, view->connectButton()} + logRows);

    // Two seconds in frames of 16 ms: 40 steps of the ripples and a dozen of the pulse.
    for (int frame = 0; frame < 125; ++frame)
        tick(16ms);
    EXPECT_GE(tally.paints.value(backdrop), 38);
    EXPECT_GE(tally.paints.value(header->dot()), 5);
    EXPECT_EQ(tally.paints.value(header), 0);
    EXPECT_EQ(tally.paints.value(view->connectButton()), 0) << "the backdrop paints the face over it";
    for (QWidget* row : logRows)
        EXPECT_EQ(tally.paints.value(row), 0) << row->metaObject()->className();
}

TEST_F(DashboardViewTest, TheNodeCardOpensTheSelectorItIsGiven) {
    DashboardSlots parts;
    int opened = 0;
    parts.openNodeSelector = [&opened](QWidget&) { ++opened; };
    showView(parts);
    tick(1000ms);
    view->nodeCard()->open();
    EXPECT_EQ(opened, 1);
}

TEST_F(DashboardViewTest, ClosingTheDashboardWhileItsWorkWaitsLeavesNothingBehind) {
    showView();
    tick(1000ms);
    actions->pickGate = Completer<void>();
    view->connectButton()->handleTap();
    actions->subscription = SubscriptionResponse{QStringLiteral("proxies: []"), 0};
    actions->loadingGate = Completer<void>();
    runDetached(view->header()->refresh(), QStringLiteral("refresh"));
    root.reset();
    flush();
    actions->pickGate->complete();
    actions->loadingGate->complete();
    tick(13s);
    EXPECT_FALSE(actions->events.contains(QStringLiteral("start")));
    EXPECT_FALSE(actions->events.contains(QStringLiteral("checkIp")));
}

} // namespace
} // namespace velyn::test
