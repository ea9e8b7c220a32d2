// The dashboard column: its order, its staggered entrances, its placeholders and the floating button.

#include "views/dashboard/dashboard_fixture.h"

#include "common/detached.h"
#include "dashboard/connection_button.h"
#include "dashboard/dashboard_view.h"
#include "dashboard/header_view.h"
#include "dashboard/node_selection_card.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/entrance.h"
#include "widgets/motion/render.h"

#include <QLabel>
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
