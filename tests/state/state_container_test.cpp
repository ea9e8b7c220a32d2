/*
 * Pins down how ProviderContainer computes, caches, announces and releases state. The providers at
 * the top only describe how a value is made; the values live in the container that a test creates,
 * so none carry over between tests, while the run counters are shared and have to be zeroed before
 * the step being measured. A write through notifier().setState() recomputes and calls listeners
 * before it returns, so expectations can follow at once. Disposal waits for the event loop, which
 * settle() runs. The last tests cover coroutines waiting for a value, which the container's end
 * resumes with OwnerGone.
 */
#include "state/async_value.h"
#include "state/state_container.h"
#include "support/async.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace velyn {
namespace {

using namespace std::chrono_literals;

// A small graph of its own, so that these tests pin down the container and not the program's providers:
//
//   source ─┬─ doubled ─┬─ sum
//           └─ next ────┘
//   source ── parity (projection of source)       flag ─┐
//   kept family / disposable family                      ├─ chosen (watches `other` only while `flag`)
//                                                 other ─┘
int g_doubledRuns = 0;
int g_sumRuns = 0;
int g_parityRuns = 0;

// Starts at 1, which makes doubled 2, next 2 and sum 4.
const NotifierProvider<Notifier<int>> source{QStringLiteral("source"), Lifetime::kept, 1};
const Provider<int> doubled{QStringLiteral("doubled"), Lifetime::autoDispose, [](Ref& ref) {
                                ++g_doubledRuns;
                                return ref.watch(source) * 2;
                            }};
const Provider<int> next{QStringLiteral("next"), Lifetime::autoDispose,
                         [](Ref& ref) { return ref.watch(source) + 1; }};
const Provider<int> sum{QStringLiteral("sum"), Lifetime::autoDispose, [](Ref& ref) {
                            ++g_sumRuns;
                            return ref.watch(doubled) + ref.watch(next);
                        }};
// Watches the whole value, so it runs again when source changes; going from 1 to 3 gives true both
// times and its listeners hear nothing.
const Provider<bool> isOdd{QStringLiteral("isOdd"), Lifetime::autoDispose,
                           [](Ref& ref) { return ref.watch(source) % 2 != 0; }};
const Provider<QString> parityText{QStringLiteral("parityText"), Lifetime::autoDispose, [](Ref& ref) {
                                       ++g_parityRuns;
                                       // Watches just the result of the pick. Picks are compared,
                                       // not the values behind them, so 3 to 5 leaves this
                                       // provider alone and 5 to 6 runs it again.
                                       const bool odd = ref.watch(source, [](int v) { return v % 2 != 0; });
                                       return odd ? QStringLiteral("odd") : QStringLiteral("even");
                                   }};

const NotifierProvider<Notifier<bool>> flag{QStringLiteral("flag"), Lifetime::kept, true};
const NotifierProvider<Notifier<int>> other{QStringLiteral("other"), Lifetime::autoDispose, 10};
int g_chosenRuns = 0;
const Provider<int> chosen{QStringLiteral("chosen"), Lifetime::autoDispose, [](Ref& ref) {
                               ++g_chosenRuns;
                               // A single branch runs, so with `flag` false `other` is not watched
                               // and the dependency from an earlier run is dropped.
                               return ref.watch(flag) ? ref.watch(other) : -1;
                           }};

const NotifierFamily<Notifier<int>, QString> keptFamily{QStringLiteral("keptFamily"), Lifetime::kept, 7};
const NotifierFamily<Notifier<int>, QString> disposableFamily{QStringLiteral("disposableFamily"),
                                                              Lifetime::autoDispose, 7};
const ProviderFamily<int, int> plusFamily{QStringLiteral("plusFamily"), Lifetime::autoDispose,
                                          [](Ref& ref, const int& n) { return ref.watch(source) + n; }};

// Declared ahead because loopB names it before its definition. The name is followed when a value
// is computed, by which time both exist.
extern const Provider<int> loopA;
const Provider<int> loopB{QStringLiteral("loopB"), Lifetime::autoDispose,
                          [](Ref& ref) { return ref.watch(loopA) + 1; }};
const Provider<int> loopA{QStringLiteral("loopA"), Lifetime::autoDispose,
                          [](Ref& ref) { return ref.watch(loopB) + 1; }};

const NotifierProvider<Notifier<AsyncValue<int>>> loadable{QStringLiteral("loadable"), Lifetime::kept};
// Loads once `loadable` has.
const Provider<AsyncValue<int>> loadableTimesTen{
    QStringLiteral("loadableTimesTen"), Lifetime::autoDispose, [](Ref& ref) {
        const AsyncValue<int> loaded = ref.watch(loadable);
        // A value of 5 becomes 50; a state without a value is handed on as it is.
        return loaded.hasValue() ? AsyncValue<int>::data(*loaded.value * 10) : loaded;
    }};

// Runs the container's next disposal pass. The pass takes every unobserved provider, and what those watched
// in turn, at once: a witness left unobserved just now goes in it, so once the witness has gone, so has
// everything else that pass releases.
void settle(ProviderContainer& container) {
    const auto witness = disposableFamily(QStringLiteral("witness of a disposal pass"));
    // Creates the witness without a listener, which makes it due for the next pass. The name can
    // be used again on the next call because settle() has seen the previous witness go.
    container.notifier(witness).setState(1);
    ASSERT_TRUE(test::spinUntil([&] { return !container.exists(witness); }, 30s));
}

TEST(StateContainer, DerivedProviderFollowsItsInputAndIsSilentWhenItsResultIsEqual) {
    ProviderContainer container;
    int heard = 0;
    // listen() reports later changes and does not call back for the present value. The
    // subscription has to stay in scope, since its end stops the calls.
    const auto subscription = container.listen(isOdd, [&](bool, bool) { ++heard; });
    EXPECT_TRUE(container.read(isOdd));

    container.notifier(source).setState(3); // still odd: recomputed, but nobody is told
    EXPECT_EQ(heard, 0);
    container.notifier(source).setState(4);
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(container.read(isOdd));
    container.notifier(source).setState(4); // equal state: the notifier itself stays quiet
    EXPECT_EQ(heard, 1);
}

TEST(StateContainer, ProjectionKeepsUnrelatedChangesAway) {
    ProviderContainer container;
    const auto subscription = container.listen(parityText, [](const QString&, const QString&) {});
    // Zeroed after subscribing, so the first computation does not count.
    g_parityRuns = 0;
    container.notifier(source).setState(3);
    container.notifier(source).setState(5);
    EXPECT_EQ(g_parityRuns, 0) << "the pick (odd) did not change";
    container.notifier(source).setState(6);
    EXPECT_EQ(g_parityRuns, 1);
    EXPECT_EQ(container.read(parityText), QStringLiteral("even"));
}

TEST(StateContainer, DiamondRecomputesOnceAndNeverShowsAMixOfOldAndNew) {
    ProviderContainer container;
    QList<int> seen;
    const auto subscription = container.listen(sum, [&](int, int value) { seen << value; });
    EXPECT_EQ(container.read(sum), 1 * 2 + 2);

    g_sumRuns = 0;
    // Both inputs of sum change, from 2 to 10 and from 2 to 6. One run gives 16; a run after each
    // input could first show 10 + 2 = 12.
    container.notifier(source).setState(5);
    EXPECT_EQ(g_sumRuns, 1);
    EXPECT_EQ(seen, QList<int>{5 * 2 + 6}) << "no intermediate sum from one new and one old input";
}

TEST(StateContainer, ListenerOfAnInputReadsDerivedStateAlreadyCurrent) {
    ProviderContainer container;
    // Keeps sum computed at 4 beforehand, so the read inside the listener would return that stale
    // value if it were not brought up to date first: 20 + 11 = 31 is expected.
    const auto keepSum = container.listen(sum, [](int, int) {});
    int readInListener = 0;
    const auto subscription =
        container.listen(source, [&](int, int) { readInListener = container.read(sum); });
    container.notifier(source).setState(10);
    EXPECT_EQ(readInListener, 10 * 2 + 11);
}

TEST(StateContainer, ListenerMayChangeStateWhileTheChangeIsPropagating) {
    ProviderContainer container;
    QList<int> sums;
    const auto watchSum = container.listen(sum, [&](int, int value) { sums << value; });
    // Clamps the source to at most 100 from inside a notification.
    const auto clamp = container.listen(doubled, [&](int, int value) {
        // 500 gives 1000, so the source is set to 100 while the outer change is still being
        // announced. That gives 200, which is not above the limit, so the clamp does not fire
        // again.
        if (value > 200)
            container.notifier(source).setState(100);
    });
    container.notifier(source).setState(500);
    EXPECT_EQ(container.read(source), 100);
    EXPECT_EQ(container.read(sum), 100 * 2 + 101);
    EXPECT_EQ(sums.last(), 100 * 2 + 101);
}

TEST(StateContainer, WatchCallsNowAndOnEveryChange) {
    ProviderContainer container;
    QList<int> values;
    {
        const auto subscription = container.watch(doubled, [&](int value) { values << value; });
        container.notifier(source).setState(2);
    }
    container.notifier(source).setState(3); // the subscription has ended
    // 2 is the immediate call with source at 1, 4 the change to 2. The 6 for source at 3 must be
    // missing.
    EXPECT_EQ(values, (QList<int>{2, 4}));
}

TEST(StateContainer, DependenciesFollowWhatTheLastComputationWatched) {
    ProviderContainer container;
    const auto subscription = container.listen(chosen, [](int, int) {});
    g_chosenRuns = 0;
    container.notifier(other).setState(11);
    EXPECT_EQ(g_chosenRuns, 1);

    container.notifier(flag).setState(false);
    // The recomputation has already dropped the watch; the pass is what removes `other`, an
    // autoDispose provider nobody observes now.
    settle(container);
    EXPECT_FALSE(container.exists(other)) << "no longer watched, so released";
    g_chosenRuns = 0;
    container.notifier(other).setState(12); // builds it again; `chosen` does not care
    EXPECT_EQ(g_chosenRuns, 0);
    EXPECT_EQ(container.read(chosen), -1);
}

TEST(StateContainer, FamilyMembersAreIdentifiedByTheirArgument) {
    ProviderContainer container;
    container.notifier(keptFamily(QStringLiteral("a"))).setState(1);
    EXPECT_EQ(container.read(keptFamily(QStringLiteral("a"))), 1);
    EXPECT_EQ(container.read(keptFamily(QStringLiteral("b"))), 7);
    // Compares addresses: two handles built separately from the same argument lead to one
    // notifier.
    EXPECT_EQ(&container.notifier(keptFamily(QStringLiteral("a"))),
              &container.notifier(keptFamily(QStringLiteral("a"))));
    EXPECT_EQ(keptFamily(QStringLiteral("a")), keptFamily(QStringLiteral("a")));
    EXPECT_EQ(keptFamily(QStringLiteral("a")).name(), QStringLiteral("keptFamily(a)"));
    EXPECT_EQ(plusFamily(3).name(), QStringLiteral("plusFamily(3)"));

    container.notifier(source).setState(10);
    EXPECT_EQ(container.read(plusFamily(3)), 13);
    EXPECT_EQ(container.read(plusFamily(5)), 15);
}

TEST(StateContainer, UnobservedProvidersAreDisposedAndStartAgainFromTheirInitialValue) {
    ProviderContainer container;
    const auto member = disposableFamily(QStringLiteral("page"));
    container.notifier(member).setState(1);
    container.notifier(keptFamily(QStringLiteral("page"))).setState(1);
    EXPECT_TRUE(container.exists(member)) << "kept until control returns to the event loop";
    settle(container);
    EXPECT_FALSE(container.exists(member));
    // Builds the member anew at 7. It is unobserved again, but the listener below is added before
    // the event loop runs, so it survives.
    EXPECT_EQ(container.read(member), 7);
    EXPECT_EQ(container.read(keptFamily(QStringLiteral("page"))), 1) << "kept members stay";

    Subscription subscription = container.listen(member, [](int, int) {});
    container.notifier(member).setState(2);
    settle(container);
    EXPECT_EQ(container.read(member), 2) << "observed, so kept";
    subscription.cancel();
    settle(container);
    EXPECT_FALSE(container.exists(member));
}

TEST(StateContainer, DisposingADerivedProviderReleasesWhatItWatched) {
    ProviderContainer container;
    {
        const auto subscription = container.listen(sum, [](int, int) {});
        // doubled and next have no listener of their own; being watched by the observed sum is
        // enough to keep them.
        settle(container);
        EXPECT_TRUE(container.exists(doubled));
        EXPECT_TRUE(container.exists(next));
    }
    settle(container);
    EXPECT_FALSE(container.exists(sum));
    EXPECT_FALSE(container.exists(doubled));
    EXPECT_FALSE(container.exists(next));
    EXPECT_TRUE(container.exists(source)) << "kept";
}

TEST(StateContainer, OverridesReplaceHowAProviderIsBuilt) {
    ProviderContainer container({
        source.overrideWithValue(40),
        disposableFamily.overrideWith([](ProviderContainer&, const QString& key) {
            return std::make_unique<Notifier<int>>(static_cast<int>(key.size()));
        }),
        doubled.overrideWith([](Ref& ref) { return ref.watch(source) * 100; }),
        source.overrideWithValue(41), // the later one wins
    });
    EXPECT_EQ(container.read(source), 41);
    EXPECT_EQ(container.read(disposableFamily(QStringLiteral("four"))), 4);
    EXPECT_EQ(container.read(doubled), 4100);
    // sum is not overridden but is computed from overridden inputs: 41 * 100 plus 41 + 1 gives
    // 4142.
    EXPECT_EQ(container.read(sum), 4100 + 42);
}

TEST(StateContainer, CircularDependencyFailsTheRead) {
    ProviderContainer container;
    EXPECT_THROW(container.read(loopA), std::logic_error);
    // The failed read leaves no half-built entry behind for either provider in the loop.
    EXPECT_FALSE(container.exists(loopA));
    EXPECT_FALSE(container.exists(loopB));
}

TEST(StateContainer, SubscriptionOutlivingTheContainerIsHarmless) {
    Subscription subscription;
    {
        ProviderContainer container;
        subscription = container.listen(sum, [](int, int) {});
    }
    // The container has been destroyed, so cancelling must not reach into it; the same holds for
    // the subscription's destructor.
    subscription.cancel();
}

TEST(StateContainer, LoadedValueWaitsForTheFirstValueOrFailure) {
    ProviderContainer container;
    QTimer::singleShot(10ms, [&] { container.notifier(loadable).setState(AsyncValue<int>::data(5)); });
    EXPECT_EQ(test::await(loadedValue(container, loadable)), 5);
    EXPECT_EQ(test::await(loadedValue(container, loadable)), 5) << "already loaded: no wait";

    // Takes the loaded 5 away again, so the next call has something to wait for.
    container.notifier(loadable).setState(AsyncValue<int>::loading());
    QTimer::singleShot(10ms, [&] {
        container.notifier(loadable).setState(
            AsyncValue<int>::failure(std::make_exception_ptr(std::runtime_error("database closed"))));
    });
    EXPECT_THROW(test::await(loadedValue(container, loadable)), std::runtime_error);
}

// How a chain of waits for a value ended: the program's start waits like this, a detached operation over a
// step over the load.
struct ChainEnd {
    // Tells about the latest wait, because a second wait clears it first.
    bool ownerGone = false;
    bool otherFailure = false;
    // Set when the coroutine's locals are destroyed, so false means its frame is still suspended.
    bool unwound = false;
};

using Load = QCoro::Task<int> (*)(ProviderContainer&);

// The middle link: an exception from the load passes through co_await to the caller, and the
// addition is skipped.
QCoro::Task<int> stepOver(ProviderContainer& container, Load load) {
    const int value = co_await load(container);
    co_return value + 1;
}

// Keeps references to its arguments across suspension, so `end` has to be still alive when the
// container's destruction resumes the chain and the flags are written.
QCoro::Task<void> detachedStart(ProviderContainer& container, Load load, ChainEnd& end, bool waitAgain) {
    struct Unwound {
        bool& flag;
        ~Unwound() { flag = true; }
    } unwound{end.unwound};
    try {
        co_await stepOver(container, load);
    } catch (const OwnerGone&) {
        end.ownerGone = true;
    } catch (...) {
        end.otherFailure = true;
    }
    if (waitAgain && end.ownerGone) {
        // A wait that starts while the container ends is ended as well.
        end.ownerGone = false;
        // Runs inside the container's destruction. ownerGone was just cleared, so it ends up true
        // only if this second wait is ended too.
        try {
            co_await stepOver(container, load);
        } catch (const OwnerGone&) {
            end.ownerGone = true;
        }
    }
}

TEST(StateContainer, ItsEndUnwindsTheWaitsForValuesThatNeverCame) {
    struct Case {
        const char* name;
        Load load;
        bool waitAgain;
    };
    const Load direct = [](ProviderContainer& container) { return loadedValue(container, loadable); };
    const Load derived = [](ProviderContainer& container) { return loadedValue(container, loadableTimesTen); };
    for (const Case& each : {Case{"a notifier's value", direct, false},
                             Case{"a derived value", derived, false},
                             Case{"a wait started as the container ends", direct, true}}) {
        SCOPED_TRACE(each.name);
        auto container = std::make_unique<ProviderContainer>();
        // Loading is neither a value nor a failure, so loadedValue() has to wait.
        container->notifier(loadable).setState(AsyncValue<int>::loading());
        ChainEnd end;
        // Dropped as the program's detached start is: only the container's end can resume it.
        static_cast<void>(detachedStart(*container, each.load, end, each.waitAgain));
        ASSERT_FALSE(end.unwound) << "nothing has loaded yet";

        // The chain has to unwind within this call, as the checks follow without running the event
        // loop.
        container.reset();
        EXPECT_TRUE(end.ownerGone);
        EXPECT_FALSE(end.otherFailure);
        EXPECT_TRUE(end.unwound) << "the chain still waits for a container that has gone";
    }
}

TEST(StateContainer, ItsEndTellsTheWaitsStillRegisteredInTheirOrder) {
    // Declared outside the container's scope, since the callbacks write to it while the container
    // is being destroyed.
    QStringList told;
    Subscription first;
    Subscription cancelled;
    Subscription second;
    {
        ProviderContainer container;
        first = container.onEnd([&] { told << QStringLiteral("first"); });
        cancelled = container.onEnd([&] { told << QStringLiteral("cancelled"); });
        second = container.onEnd([&] { told << QStringLiteral("second"); });
        // Taken from the middle, so the two around it must keep their order.
        cancelled.cancel();
        EXPECT_TRUE(told.isEmpty());
    }
    EXPECT_EQ(told, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    first.cancel(); // after the container has gone: harmless
}

} // namespace
} // namespace velyn
