// The connect button: its phases, the start with quick connect's pick and its 12 s limit, the stop, the
// connectivity check after the core connects and the failure dialog.

#include "views/dashboard/dashboard_fixture.h"

#include "dashboard/connection_button.h"
#include "dashboard/connection_issue_dialog.h"

#include <QLabel>
#include <QPaintEvent>

#include <cmath>

namespace velyn::test {
namespace {

// Base of the tests below. The fake actions write each call into a list of event names, such as
// "haptic", "pick" or "start", and the tests compare that list to prove both what happened and in
// which order. Time moves only through tick.
class ConnectionButtonTest : public DashboardTest {
protected:
    // The base has to run first, since it provides the actions that the hook is placed on. The
    // flag is read when the hook is called, so a test can still switch it off after the setup.
    void SetUp() override {
        DashboardTest::SetUp();
        // A start makes the proxy run, as the controller would, unless a test says otherwise.
        actions->onUpdateStatus = [this](bool start) {
            if (followStatus)
                setStarted(start);
        };
    }

    // Has to run before tap or any helper that uses the button, as the pointer is null until then.
    ConnectionButton* showButton() {
        button = show(new ConnectionButton(actions));
        return button;
    }
    void tap() { click(button); }
    int count(const QString& event) const { return int(actions->events.count(event)); }

    // A running proxy whose core has just connected again: the check is armed.
    void runningAndReconnected() {
        // Goes through connecting on purpose: it is the change to connected that arms the check
        // here. An assertion that fails in a helper leaves only that helper, so tests wrap such
        // calls in ASSERT_NO_FATAL_FAILURE to stop as well.
        setStarted(true);
        setCore(CoreStatus::connecting);
        setCore(CoreStatus::connected);
        ASSERT_TRUE(button->isCheckArmed());
    }

    // A shown button whose check after a reconnect finds no address: failed.
    void failTheCheck() {
        showButton();
        runningAndReconnected();
        // Detection has finished and found nothing. In this state the first check, 8 s after
        // arming, fails without another try.
        setDetection(false);
        tick(8s);
    }
    // The same, and the failure dialog has come up.
    void openIssueDialog() {
        failTheCheck();
        // The dialog appears a little after the failure flag is set, so it is looked for only
        // after this wait.
        tick(400ms);
        ASSERT_NE(dialog(), nullptr);
    }

    // Searches again on each call, so the result is null before the dialog opens, after it has
    // closed, and once the root widget is gone. No pointer to a closed dialog is kept.
    ConnectionIssueDialog* dialog() const {
        return root ? root->findChild<ConnectionIssueDialog*>() : nullptr;
    }

    ConnectionButton* button = nullptr;
    bool followStatus = true;
};

TEST_F(ConnectionButtonTest, ThePhaseFollowsTheRulesInOrder) {
    struct Case {
        const char* what;
        PhaseInputs in;
        ConnectPhase phase;
        bool latch;
    };
    using C = CoreStatus;
    using S = ConnectStage;
    using P = ConnectPhase;
    // The inputs as flags; the core connected and no scripted stage unless a case says otherwise.
    enum Flag : unsigned { Started = 1, IpKnown = 2, Detecting = 4, Failure = 8, Latched = 16, StartFailed = 32 };
    // The order here is that of the fields in PhaseInputs, with core and stage set between the
    // flags. For example Started | IpKnown | Latched is 1 + 2 + 16 = 19: testing bit 16 gives
    // true, testing bit 4 (Detecting) gives false.
    const auto in = [](unsigned flags, S stage = S::none, C core = C::connected) {
        return PhaseInputs{(flags & Started) != 0,   core,  (flags & IpKnown) != 0, (flags & Detecting) != 0,
                           (flags & Failure) != 0,   stage, (flags & Latched) != 0, (flags & StartFailed) != 0};
    };
    // The first rule that matches wins, so most cases also set an input that a later rule would
    // use. A failure counts only while started, a failed start in any case; then come the scripted
    // stage, a connecting core and the stopped state. The two "IP lost" cases differ just in the
    // core: the latch holds connected only while the core is connected.
    const Case cases[] = {
        {"failure shown while started", in(Started | Failure, S::connecting), P::failed, false},
        {"failure hidden while stopped", in(Failure), P::idle, false},
        {"failed start shown while stopped", in(StartFailed, S::none, C::disconnected), P::failed, false},
        {"failed start over the scripted stage", in(StartFailed, S::testing), P::failed, false},
        {"scripted connecting", in(IpKnown, S::connecting), P::connecting, false},
        {"scripted testing latches a found IP", in(Started | IpKnown, S::testing), P::testing, true},
        {"scripted testing, detecting", in(Started | IpKnown | Detecting, S::testing), P::testing, false},
        {"core connecting", in(Started | IpKnown | Latched, S::none, C::connecting), P::connecting, true},
        {"stopped", in(IpKnown), P::idle, false},
        {"detecting", in(Started | IpKnown | Detecting), P::testing, false},
        {"IP found", in(Started | IpKnown), P::connected, true},
        {"IP lost but latched", in(Started | Latched), P::connected, true},
        {"IP lost, core gone, latched", in(Started | Latched, S::none, C::disconnected), P::testing, true},
        {"nothing known", in(Started), P::testing, false},
    };
    for (const Case& c : cases) {
        const PhaseResult result = derivePhase(c.in);
        EXPECT_EQ(result.phase, c.phase) << c.what;
        // The latch is an output too, fed back as an input next time. It is set when an address is
        // known and no detection runs, and passes unchanged through a connecting core.
        EXPECT_EQ(result.latch, c.latch) << c.what;
    }
    EXPECT_DOUBLE_EQ(progressTarget(ConnectPhase::idle), 0);
    EXPECT_DOUBLE_EQ(progressTarget(ConnectPhase::connecting), 0.3);
    EXPECT_DOUBLE_EQ(progressTarget(ConnectPhase::testing), 0.7);
    // Failed shares its target with testing, so a check that fails leaves the ring where it was.
    EXPECT_DOUBLE_EQ(progressTarget(ConnectPhase::failed), 0.7);
    EXPECT_DOUBLE_EQ(progressTarget(ConnectPhase::connected), 1.0);
}

TEST_F(ConnectionButtonTest, LabelsFollowTheLanguage) {
    struct Case {
        const char* language;
        ConnectPhase phase;
        const char* label;
    };
    // Languages without texts of their own fall back to English, as the German case shows.
    const Case cases[] = {
        {"zh", ConnectPhase::testing, "测试连接"},  {"zh", ConnectPhase::idle, "未连接"},
        {"ja", ConnectPhase::connecting, "接続中"}, {"ru", ConnectPhase::failed, "Ошибка"},
        {"de", ConnectPhase::testing, "Testing"},   {"en", ConnectPhase::idle, "Off"},
        {"en", ConnectPhase::failed, "Error"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(labelForPhase(c.phase, QString::fromLatin1(c.language)), QString::fromUtf8(c.label))
            << c.language;
    // The text for connected is asked for after switching the application to the same language,
    // unlike the cases in the table, which are looked up by language code alone.
    useLanguage(QStringLiteral("zh"));
    EXPECT_EQ(labelForPhase(ConnectPhase::connected, QStringLiteral("zh")), QStringLiteral("已连接"));
    useLanguage(QStringLiteral("en"));
    EXPECT_EQ(labelForPhase(ConnectPhase::connected, QStringLiteral("en")), QStringLiteral("Connected"));

    // The button itself switches with the language.
    showButton();
    EXPECT_EQ(button->label(), QStringLiteral("Off"));
    useLanguage(QStringLiteral("zh"));
    EXPECT_EQ(button->label(), QStringLiteral("未连接"));
}

TEST_F(ConnectionButtonTest, ATapWhileQuickConnectPicksDoesNothing) {
    showButton();
    // Stands for a pick already under way, for instance one begun elsewhere. The tap is dropped
    // before any effect: no haptic, no press animation and no stage.
    actions->picking.setState(true);
    tap();
    tick(200ms);
    EXPECT_TRUE(actions->events.isEmpty());
    EXPECT_DOUBLE_EQ(button->pressScale(), 1.0);
    EXPECT_EQ(button->stage(), ConnectStage::none);
}

TEST_F(ConnectionButtonTest, WithoutTheAutomaticChoiceAStartTapStartsAtOnce) {
    showButton();
    actions->autoChoice.setState(false);
    setCore(CoreStatus::connected);
    tap();
    // No "pick" in between, and no tick before the check: the start is sent within the tap itself.
    EXPECT_EQ(actions->events, (QStringList{"haptic", "start"}));
    EXPECT_EQ(button->stage(), ConnectStage::connecting);
    // The proxy is started and the core connected by now, which alone would give testing. The
    // scripted stage comes earlier in the rules and shows connecting first.
    EXPECT_EQ(button->phase(), ConnectPhase::connecting);
    // The press goes in and comes back out.
    tick(90ms);
    EXPECT_LT(button->pressScale(), 0.99);
    tick(400ms);
    EXPECT_DOUBLE_EQ(button->pressScale(), 1.0);
}

TEST_F(ConnectionButtonTest, QuickConnectPicksFirstAndTheStageRunsWhileItDoes) {
    showButton();
    setCore(CoreStatus::connected);
    // Holds the pick open until the test completes it, so the stage can be watched running to its
    // end with no start sent.
    actions->pickGate = Completer<void>();
    tap();
    EXPECT_EQ(actions->events, (QStringList{"haptic", "pick"}));
    EXPECT_EQ(button->phase(), ConnectPhase::connecting);
    // The stage runs on its own clock: connecting at the tap, testing by 700 ms, and over by 1500
    // ms, whether or not the pick has returned.
    tick(700ms);
    EXPECT_EQ(button->stage(), ConnectStage::testing);
    EXPECT_EQ(button->phase(), ConnectPhase::testing);
    EXPECT_EQ(button->label(), QStringLiteral("Testing"));
    tick(800ms);
    // Not started yet: idle until the start begins.
    EXPECT_EQ(button->phase(), ConnectPhase::idle);
    EXPECT_EQ(count("start"), 0);
    actions->pickGate->complete();
    flush();
    // The start waits for the pick, so "picked" comes before "start". The flush runs what was
    // waiting on the gate.
    EXPECT_EQ(actions->events, (QStringList{"haptic", "pick", "picked", "start"}));
    // The start does not play the stage again, which would show connecting; with no stage and no
    // address the last rule gives testing.
    EXPECT_EQ(button->phase(), ConnectPhase::testing); // started, nothing detected yet
}

TEST_F(ConnectionButtonTest, APickThatFailsOrNeverEndsStillLeadsToTheStart) {
    showButton();
    actions->pickFailure = true;
    tap();
    // A pick that fails does not hold the start back, and no time has to pass for it.
    EXPECT_EQ(count("start"), 1);

    // The first half left the proxy running, so without this the next tap would be a stop.
    setStarted(false);
    actions->events.clear();
    actions->pickFailure = false;
    actions->pickGate = Completer<void>();
    tap();
    // Just under the 12 s limit; the following 200 ms bring the total to 12.1 s. The event list
    // then has "start" but no "picked", since the limit and not the pick led to it.
    tick(11900ms);
    EXPECT_EQ(count("start"), 0);
    tick(200ms);
    EXPECT_EQ(actions->events, (QStringList{"haptic", "pick", "start"}));
}

TEST_F(ConnectionButtonTest, AButtonRemovedWhileWaitingForThePickStartsNothing) {
    showButton();
    actions->pickGate = Completer<void>();
    tap();
    // Destroys the button while its tap still waits for the pick.
    root.reset();
    flush();
    // Both ways to a start are tried on the removed button: the pick completes now, and the 13 s
    // after it pass the 12 s limit as well.
    actions->pickGate->complete();
    tick(13s);
    EXPECT_EQ(count("start"), 0);
}

TEST_F(ConnectionButtonTest, AStopTapStopsAndClearsTheFailure) {
    ASSERT_NO_FATAL_FAILURE(failTheCheck());
    ASSERT_TRUE(button->failureFlag());
    actions->events.clear();
    tap();
    // The proxy still counts as started while the failure shows, so a tap stops it rather than
    // trying again.
    EXPECT_EQ(actions->events, (QStringList{"haptic", "stop"}));
    EXPECT_FALSE(button->failureFlag());
    // Were the check left armed, it could report a failure for a proxy the user has stopped.
    EXPECT_FALSE(button->isCheckArmed());
    EXPECT_EQ(button->phase(), ConnectPhase::idle);
}

TEST_F(ConnectionButtonTest, NoAddressWhileNothingIsBusyFailsAtTheFirstCheck) {
    showButton();
    runningAndReconnected();
    setDetection(false);
    // 7.9 s is before the first check and the next 200 ms pass it at 8 s. With detection not busy
    // there is nothing to wait for, so one check without an address is enough.
    tick(7900ms);
    EXPECT_FALSE(button->failureFlag());
    tick(200ms);
    EXPECT_TRUE(button->failureFlag());
    EXPECT_EQ(button->phase(), ConnectPhase::failed);
    EXPECT_EQ(button->label(), QStringLiteral("Error"));
    tick(400ms);
    ASSERT_NE(dialog(), nullptr);
}

TEST_F(ConnectionButtonTest, AStillLoadingDetectionIsCheckedEvery4sUpTo32s) {
    showButton();
    runningAndReconnected();
    setDetection(true);
    tick(8s);
    // A detection still under way makes the check wait for the next round instead of failing. The
    // limit follows from the count: 8 s + 6 × 4 s = 32 s, where the seventh check gives up even
    // though detection is still busy.
    EXPECT_EQ(button->attemptCount(), 1);
    tick(20s); // 12, 16, 20, 24, 28
    EXPECT_EQ(button->attemptCount(), 6);
    EXPECT_FALSE(button->failureFlag());
    tick(3900ms);
    EXPECT_FALSE(button->failureFlag());
    tick(200ms); // 32 s: the seventh check
    EXPECT_TRUE(button->failureFlag());
    tick(400ms);
    EXPECT_NE(dialog(), nullptr);
}

// A proxy started on a core that was connected already is checked as well: a check that only a core's
// connecting arms would leave such a start spinning for as long as the window stays open.
TEST_F(ConnectionButtonTest, AStartOnAConnectedCoreIsCheckedToo) {
    // Set before the button exists, so the button sees no change of the core. The start alone has
    // to arm the check.
    setCore(CoreStatus::connected);
    showButton();
    setStarted(true);
    EXPECT_TRUE(button->isCheckArmed());
    setDetection(false);
    tick(8100ms);
    EXPECT_EQ(button->phase(), ConnectPhase::failed);
    tick(400ms);
    EXPECT_NE(dialog(), nullptr);
}

TEST_F(ConnectionButtonTest, AFailedStartShowsTheFailureAndItsDialogUntilTheNextStartOrStop) {
    showButton();
    // The start is asked for but the proxy stays stopped, as when a start fails. The failure then
    // has to show without the started flag.
    followStatus = false;
    tap();
    tick(300ms);
    container.notifier(startFailedProvider).setState(true);
    EXPECT_EQ(button->phase(), ConnectPhase::failed);
    // The failure also ends the scripted stage, which is still running 300 ms after the tap. It
    // would otherwise have time left to play.
    EXPECT_EQ(button->stage(), ConnectStage::none);
    tick(400ms);
    ASSERT_NE(dialog(), nullptr);
    click(dialog()->anotherNodeButton());
    tick(400ms);
    EXPECT_EQ(button->phase(), ConnectPhase::failed) << "the failure stays after the dialog";
    // This failure belongs to the provider and not to the button's own flag, so it is cleared
    // there. The proxy was not started, hence idle.
    container.notifier(startFailedProvider).setState(false);
    EXPECT_EQ(button->phase(), ConnectPhase::idle);
}

TEST_F(ConnectionButtonTest, AReconnectArmsTheCheckAndAFoundAddressEndsIt) {
    showButton();
    runningAndReconnected();
    setDetection(true);
    tick(8s);
    // The first check finds detection busy and stays armed. The address then arrives between two
    // checks, and the one at 12 s sees it and ends the series.
    EXPECT_TRUE(button->isCheckArmed());
    setDetection(false, ip());
    tick(4s);
    EXPECT_FALSE(button->isCheckArmed());
    EXPECT_FALSE(button->failureFlag());
    EXPECT_EQ(button->phase(), ConnectPhase::connected);

    // A stopped proxy is not checked.
    runningAndReconnected();
    // Stopped after the check was armed: the 8 s pass with no address found, and still no failure
    // is raised.
    setStarted(false);
    setDetection(false);
    tick(8s);
    EXPECT_FALSE(button->failureFlag());
}

TEST_F(ConnectionButtonTest, TryAnotherNodeKeepsTheFailureUntilAnAddressIsSeen) {
    ASSERT_NO_FATAL_FAILURE(openIssueDialog());
    EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("connectionIssueTitle"))->text(),
              QStringLiteral("Connection Issue"));
    click(dialog()->anotherNodeButton());
    tick(400ms);
    EXPECT_EQ(dialog(), nullptr);
    // Choosing another node only closes the dialog; the proxy goes on running so that a new node
    // can be tried.
    EXPECT_EQ(count("stop"), 0);
    EXPECT_EQ(button->phase(), ConnectPhase::failed);

    // A new node, a new detection: still the failure while it runs.
    setDetection(true);
    EXPECT_EQ(button->phase(), ConnectPhase::failed);
    // The address shows: the failure clears after this frame and the button is connected.
    setDetection(false, ip());
    // Detection is done and the address known, but a set failure flag outranks both in
    // derivePhase. The button clears it afterwards, so the phase changes only once the flush has
    // run.
    EXPECT_EQ(button->phase(), ConnectPhase::failed);
    flush();
    EXPECT_FALSE(button->failureFlag());
    EXPECT_EQ(button->phase(), ConnectPhase::connected);
}

TEST_F(ConnectionButtonTest, TheDialogsDisconnectStopsTheProxyAndClearsTheFailure) {
    ASSERT_NO_FATAL_FAILURE(openIssueDialog());
    click(dialog()->disconnectButton());
    tick(400ms);
    // Closing by this button sends the stop exactly once; the fixture's hook then makes the proxy
    // stopped, which gives idle.
    EXPECT_EQ(count("stop"), 1);
    EXPECT_FALSE(button->failureFlag());
    EXPECT_EQ(button->phase(), ConnectPhase::idle);
}

TEST_F(ConnectionButtonTest, ConnectedHoldsWhileTheAddressIsLostUntilANewCheckOrTheCoreGoes) {
    showButton();
    setCore(CoreStatus::connected);
    setStarted(true);
    setDetection(false, ip());
    EXPECT_EQ(button->phase(), ConnectPhase::connected);
    setDetection(false);
    // The address seen before has set the latch, and with the core connected that is enough to
    // stay connected through a gap.
    EXPECT_EQ(button->phase(), ConnectPhase::connected);
    setDetection(true);
    EXPECT_EQ(button->phase(), ConnectPhase::testing);
    setDetection(false, ip());
    setDetection(false);
    setCore(CoreStatus::connecting);
    setCore(CoreStatus::connected);
    // derivePhase hands the latch on while the core connects, so testing here means the button
    // drops it itself when the core leaves. An address from the earlier connection must not vouch
    // for the new one.
    EXPECT_EQ(button->phase(), ConnectPhase::testing);
}

TEST_F(ConnectionButtonTest, TheRingMovesToEachPhasesShare) {
    showButton();
    EXPECT_DOUBLE_EQ(button->progress(), 0);
    setCore(CoreStatus::connected);
    setStarted(true);
    setDetection(true);
    EXPECT_DOUBLE_EQ(button->progressTarget(), 0.7);
    // The target jumps at once while the ring is animated towards it, so the value is compared
    // only after the animation has had time to end.
    tick(1000ms);
    EXPECT_NEAR(button->progress(), 0.7, 1e-6);
    setDetection(false, ip());
    // Partway through the second animation the ring lies between both targets: it goes on from 0.7
    // and does not start again from 0.
    tick(200ms);
    EXPECT_GT(button->progress(), 0.7);
    EXPECT_LT(button->progress(), 1.0);
    tick(900ms);
    EXPECT_NEAR(button->progress(), 1.0, 1e-6);
    EXPECT_EQ(button->currentColor().rgba(), 0xFF1677FFu);
}

// The regions a widget is asked to paint.
class PaintRecorder final : public QObject {
public:
    // The filter sees the events before the widget does. Qt drops a filter that is destroyed
    // first, so the recorder may live shorter than the widget.
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    QList<QRegion> regions;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            regions << static_cast<QPaintEvent*>(event)->region();
        // Returning false passes the event on; true would swallow it and leave the widget
        // unpainted.
        return false;
    }
};

// Connected, the ripples repaint once per step of their clock (20 a second), each time one square around
// the rings and no more; with no ripples shown, nothing repaints.
TEST_F(ConnectionButtonTest, RipplesRepaintTheirSquareOncePerStepAndNothingWithoutThem) {
    showButton();
    QWidget* backdrop = button->makeBackdrop(button->parentWidget());
    // Half the side of the square backdrop, used to centre it on the button. It is raised on top
    // and shown because a hidden widget gets no paint events.
    const int half = ConnectionButton::backdropSize() / 2;
    backdrop->move(button->geometry().center() - QPoint(half, half));
    backdrop->show();
    backdrop->raise();
    PaintRecorder paints(backdrop);
    setCore(CoreStatus::connected);
    setStarted(true);
    setDetection(false, ip());
    // Lets the change to connected finish, so that the ring's own animation does not add repaints
    // to the count; the recorder is emptied after it.
    tick(1500ms);
    ASSERT_EQ(button->phase(), ConnectPhase::connected);

    paints.regions.clear();
    // Two seconds in frames of 16 ms: 40 steps, and the ripple clock moves no more often than that.
    int rippleMoves = 0;
    // 125 frames × 16 ms = 2000 ms, and at 20 steps a second that makes 40 steps. A step of 50 ms
    // spans about three frames, so no frame holds two steps and counting frames with a changed
    // value counts the steps.
    for (int frame = 0; frame < 125; ++frame) {
        const qreal before = button->rippleValue();
        tick(16ms);
        rippleMoves += button->rippleValue() != before ? 1 : 0;
    }
    // The range leaves room for a paint that falls just outside the two seconds, yet it is far
    // below the 125 that repainting in each frame would give.
    EXPECT_GE(paints.regions.size(), 38);
    EXPECT_LE(paints.regions.size(), 41) << "more than one repaint a step";
    bool smaller = false;
    for (const QRegion& region : paints.regions) {
        // One rectangle per repaint: the area is a square around the rings, not a collection of
        // pieces.
        EXPECT_EQ(region.rectCount(), 1);
        EXPECT_TRUE(backdrop->rect().contains(region.boundingRect()));
        // While the rings are small the square has to be too. One region more than 20 pixels
        // narrower than the backdrop is enough to prove that it follows their size.
        smaller = smaller || region.boundingRect().width() < backdrop->width() - 20;
    }
    EXPECT_TRUE(smaller) << "small rings repaint the whole backdrop";
    // What is drawn is the clock's value rounded down to a whole step, so a value between two
    // steps shows the lower one and needs no repaint of its own.
    EXPECT_DOUBLE_EQ(button->rippleShown() * kRippleSteps, std::floor(button->rippleValue() * kRippleSteps));
    EXPECT_EQ(rippleMoves, 40) << "the ripple clock moves more often than its steps";

    setStarted(false);
    // The ripples get time to disappear before the list is cleared; the two seconds after that
    // must bring no paint at all, so an idle button costs no drawing.
    tick(1500ms);
    paints.regions.clear();
    tick(2000ms);
    EXPECT_TRUE(paints.regions.isEmpty());
}

} // namespace
} // namespace velyn::test
