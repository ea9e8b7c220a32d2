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

// Lets a debounced call on a tag of its own run after `window`: a timer of the same window armed before it
// has fired by then, so whatever that timer would still run has run.
void expectNothingMoreWithin(Debouncer& debouncer, std::chrono::milliseconds window) {
    bool sentinelRan = false;
    debouncer.call(FunctionTag::updateConfig, [&] { sentinelRan = true; }, window);
    ASSERT_TRUE(test::spinUntil([&] { return sentinelRan; }));
}

// Each call replaces the pending one and arms the tag's timer anew, with its own wait: the earlier calls of
// the burst would wait an hour, the last one runs after its window, once.
TEST(Debouncer, LastCallOfABurstWinsWithItsOwnArguments) {
    Debouncer debouncer;
    std::vector<int> ran;
    QElapsedTimer sinceLast;
    for (int call = 1; call <= 3; ++call) {
        debouncer.call(
            FunctionTag::changeProxy, [&ran, call] { ran.push_back(call); },
            call < 3 ? std::chrono::milliseconds(std::chrono::hours(1)) : kWindow);
        sinceLast.start();
    }
    EXPECT_TRUE(ran.empty());
    ASSERT_TRUE(test::spinUntil([&] { return !ran.empty(); }));
    EXPECT_GE(sinceLast.elapsed(), kWindow.count());
    expectNothingMoreWithin(debouncer, kWindow);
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
    expectNothingMoreWithin(debouncer, 20ms);
    EXPECT_EQ(saves, std::vector<int>{2}) << "the timer ran the flushed call again";
    EXPECT_EQ(checks, 0);
    EXPECT_FALSE(debouncer.flush(FunctionTag::updateGroups));
}

TEST(Debouncer, AFailingFunctionIsLoggedAndFreesTheTag) {
    std::vector<QString> logged;
    commonPrint().setInAppSink(
        [&](LogLevel, const QString& payload, const QString&) { logged.push_back(payload); });
    Debouncer debouncer;
    debouncer.call(FunctionTag::checkIp, [] { throw std::runtime_error("boom"); }, std::chrono::hours(1));
    const bool ran = debouncer.flush(FunctionTag::checkIp);
    commonPrint().setInAppSink({});

    EXPECT_TRUE(ran);
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.front(), QStringLiteral("[APP] debouncer checkIp ===> boom"));
    EXPECT_FALSE(debouncer.flush(FunctionTag::checkIp)) << "the tag is free again";
}

} // namespace
} // namespace velyn
