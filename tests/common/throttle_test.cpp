#include "common/print.h"
#include "common/throttle.h"

#include "support/async.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace velyn {
namespace {

using namespace std::chrono_literals;

// Windows are scaled down from hundreds of milliseconds to tens; gaps between calls stay well inside them.
constexpr auto kWindow = 120ms;

TEST(Throttler, TrailingCallRunsTheFirstFunctionOnceAtTheEndOfTheWindow) {
    Throttler throttler;
    std::vector<int> ran;
    QElapsedTimer elapsed;
    elapsed.start();

    EXPECT_FALSE(throttler.call(
        FunctionTag::logs, [&] { ran.push_back(1); }, kWindow));
    EXPECT_TRUE(throttler.call(
        FunctionTag::logs, [&] { ran.push_back(2); }, kWindow));
    test::spin(20ms);
    EXPECT_TRUE(throttler.call(
        FunctionTag::logs, [&] { ran.push_back(3); }, kWindow));
    EXPECT_TRUE(ran.empty());

    ASSERT_TRUE(test::spinUntil([&] { return !ran.empty(); }));
    EXPECT_GE(elapsed.elapsed(), kWindow.count());
    test::spin(kWindow + 30ms);
    EXPECT_EQ(ran, std::vector<int>{1});

    EXPECT_FALSE(throttler.call(
        FunctionTag::logs, [] {}, kWindow))
        << "free again after the window";
}

TEST(Throttler, LeadingCallRunsAtOnceAndBlocksTheWindow) {
    Throttler throttler;
    int runs = 0;
    EXPECT_FALSE(throttler.call(
        FunctionTag::requests, [&] { ++runs; }, kWindow, true));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(throttler.call(
        FunctionTag::requests, [&] { ++runs; }, kWindow, true));
    EXPECT_EQ(runs, 1);

    EXPECT_TRUE(test::spinUntil([&] {
        return !throttler.call(
            FunctionTag::requests, [&] { ++runs; }, kWindow, true);
    }));
    EXPECT_EQ(runs, 2);
}

TEST(Throttler, TagsAreIndependent) {
    Throttler throttler;
    EXPECT_FALSE(throttler.call(
        FunctionTag::logs, [] {}, kWindow));
    EXPECT_FALSE(throttler.call(
        FunctionTag::requests, [] {}, kWindow));
}

TEST(Throttler, CancelDropsThePendingPauseAndFreesTheTag) {
    Throttler throttler;
    int paused = 0;
    EXPECT_FALSE(throttler.call(
        FunctionTag::renderPause, [&] { ++paused; }, kWindow));
    throttler.cancel();
    EXPECT_FALSE(throttler.call(
        FunctionTag::renderPause, [] {}, kWindow * 10))
        << "accepted at once";
    test::spin(kWindow + 50ms);
    EXPECT_EQ(paused, 0);
}

TEST(Throttler, TrailingFunctionCannotReopenItsOwnWindow) {
    Throttler throttler;
    std::optional<bool> innerDropped;
    throttler.call(
        FunctionTag::logs,
        [&] {
            innerDropped = throttler.call(
                FunctionTag::logs, [] {}, kWindow);
        },
        kWindow);
    ASSERT_TRUE(test::spinUntil([&] { return innerDropped.has_value(); }));
    EXPECT_TRUE(*innerDropped);
    EXPECT_FALSE(throttler.call(
        FunctionTag::logs, [] {}, kWindow))
        << "free once the function returned";
}

TEST(Throttler, FailingTrailingFunctionIsLoggedAndFreesTheTag) {
    std::vector<QString> logged;
    commonPrint().setInAppSink(
        [&](LogLevel, const QString& payload, const QString&) { logged.push_back(payload); });
    Throttler throttler;
    throttler.call(
        FunctionTag::logs, [] { throw std::runtime_error("boom"); }, kWindow);
    const bool ran = test::spinUntil([&] { return !logged.empty(); });
    commonPrint().setInAppSink({});

    ASSERT_TRUE(ran);
    EXPECT_EQ(logged.front(), QStringLiteral("[APP] throttler logs ===> boom"));
    EXPECT_FALSE(throttler.call(
        FunctionTag::logs, [] {}, kWindow));
}

TEST(Debouncer, LastCallOfABurstWinsWithItsOwnArguments) {
    Debouncer debouncer;
    std::vector<int> ran;
    QElapsedTimer sinceLast;
    for (int call = 1; call <= 3; ++call) {
        debouncer.call(
            FunctionTag::changeProxy, [&ran, call] { ran.push_back(call); }, kWindow);
        sinceLast.start();
        if (call < 3)
            test::spin(30ms);
    }
    EXPECT_TRUE(ran.empty());
    ASSERT_TRUE(test::spinUntil([&] { return !ran.empty(); }));
    EXPECT_GE(sinceLast.elapsed(), kWindow.count());
    test::spin(kWindow + 30ms);
    EXPECT_EQ(ran, std::vector<int>{3});
}

TEST(Debouncer, FunctionMayDebounceItsOwnTagAgain) {
    Debouncer debouncer;
    int runs = 0;
    std::function<void()> again = [&] {
        if (++runs < 2)
            debouncer.call(FunctionTag::updateGroups, again, 20ms);
    };
    debouncer.call(FunctionTag::updateGroups, again, 20ms);
    EXPECT_TRUE(test::spinUntil([&] { return runs == 2; }));
}

TEST(Debouncer, TagsAreIndependent) {
    Debouncer debouncer;
    std::vector<FunctionTag> ran;
    debouncer.call(
        FunctionTag::savePreferences, [&] { ran.push_back(FunctionTag::savePreferences); }, 20ms);
    debouncer.call(
        FunctionTag::checkIp, [&] { ran.push_back(FunctionTag::checkIp); }, 20ms);
    EXPECT_TRUE(test::spinUntil([&] { return ran.size() == 2; }));
}

// The program's end runs a save still held back at once, and only that tag's call; the timer then has
// nothing left to run.
TEST(Debouncer, FlushRunsThePendingCallOfItsTagOnceAndAtOnce) {
    Debouncer debouncer;
    std::vector<int> saves;
    int checks = 0;
    debouncer.call(FunctionTag::savePreferences, [&] { saves.push_back(1); }, std::chrono::hours(1));
    debouncer.call(FunctionTag::savePreferences, [&] { saves.push_back(2); }, 20ms);
    debouncer.call(FunctionTag::checkIp, [&] { ++checks; }, std::chrono::hours(1));

    EXPECT_TRUE(debouncer.flush(FunctionTag::savePreferences));
    EXPECT_EQ(saves, std::vector<int>{2});
    EXPECT_FALSE(debouncer.flush(FunctionTag::savePreferences)) << "nothing is pending any more";
    test::spin(60ms);
    EXPECT_EQ(saves, std::vector<int>{2}) << "the timer ran the flushed call again";
    EXPECT_EQ(checks, 0);
    EXPECT_FALSE(debouncer.flush(FunctionTag::updateGroups));
}

} // namespace
} // namespace velyn
