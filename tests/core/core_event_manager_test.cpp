/*
 * Checks how a CoreEventManager hands core events to its listeners: dispatch happens later, from
 * the Qt event loop, in the order of sending. Each test sends events, spins the loop until a
 * RecordingListener has heard the expected number, and compares the recorded "type:detail"
 * strings. Several tests flush the posted calls once more before comparing, so that a surplus
 * delivery would show.
 */
#include "core_test_support.h"

#include "core/core_event_manager.h"
#include "core/recording_listener.h"

#include <QCoreApplication>

#include <functional>

namespace velyn::test {
namespace {

using namespace std::chrono_literals;

CoreEvent logEvent(const std::string& payload) {
    return CoreEvent{CoreEventType::log, Json{{"LogLevel", "info"}, {"Payload", payload}}};
}

// Of these fields only the id reaches the expected entry, "request:c1".
Json trackerJson() {
    return Json::parse(R"({"id":"c1","metadata":{"host":"a"},"upload":1,"download":2,
        "start":"2024-03-05T09:07:02.000Z","chains":["DIRECT"],"rule":"Match","rulePayload":""})");
}

TEST(CoreEventManagerTest, DeliversEachTypeToItsHookLaterAndInOrder) {
    CoreEventManager manager;
    RecordingListener listener;
    manager.addListener(&listener);
    manager.sendEvent(logEvent("one"));
    manager.sendEvent(CoreEvent{CoreEventType::delay, Json{{"name", "HK"}, {"url", "u"}, {"value", 12.9}}});
    manager.sendEvent(CoreEvent{CoreEventType::request, trackerJson()});
    manager.sendEvent(CoreEvent{CoreEventType::loaded, "extra"});
    manager.sendEvent(CoreEvent{CoreEventType::crash, "socket done"});
    EXPECT_TRUE(listener.heard.isEmpty()) << "never inside the call that sent it";
    EXPECT_TRUE(spinUntil([&] { return listener.heard.size() == 5; }));
    EXPECT_EQ(listener.heard,
              (QStringList{"log:one", "delay:HK", "request:c1", "loaded:extra", "crash:socket done"}));
}

TEST(CoreEventManagerTest, AnEventWithoutListenersIsNotKept) {
    CoreEventManager manager;
    manager.sendEvent(logEvent("early"));
    // Events are dispatched from a posted call: delivering what is queued dispatches every event sent.
    QCoreApplication::sendPostedEvents();
    // Registered only after "early" was dispatched to nobody. Listeners are looked up at dispatch,
    // not at sending, so one added before the flush would hear "early" too.
    RecordingListener listener;
    manager.addListener(&listener);
    manager.sendEvent(logEvent("late"));
    EXPECT_TRUE(spinUntil([&] { return !listener.heard.isEmpty(); }));
    // The spin stops at the first entry; this flush gives a wrongly kept event its chance to
    // arrive.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(listener.heard, QStringList{"log:late"});
}

TEST(CoreEventManagerTest, AListenerAddedTwiceHearsTwiceUntilRemovedOnce) {
    CoreEventManager manager;
    RecordingListener listener;
    manager.addListener(&listener);
    manager.addListener(&listener);
    manager.sendEvent(logEvent("a"));
    EXPECT_TRUE(spinUntil([&] { return listener.heard.size() == 2; }));
    // Takes off one of the two registrations, so "b" adds a single entry: 2 + 1 = 3.
    manager.removeListener(&listener);
    manager.sendEvent(logEvent("b"));
    EXPECT_TRUE(spinUntil([&] { return listener.heard.size() == 3; }));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(listener.heard, (QStringList{"log:a", "log:a", "log:b"}));
}

TEST(CoreEventManagerTest, AnUndecodableEventReachesNobodyAndTheNextGoesThrough) {
    CoreEventManager manager;
    RecordingListener first;
    RecordingListener second;
    manager.addListener(&first);
    manager.addListener(&second);
    LogCapture log;
    // Three ways to fail decoding: text instead of an object, an object instead of text, and an
    // unknown log level. Each is expected to leave one "core event" log line.
    manager.sendEvent(CoreEvent{CoreEventType::log, "a text, not an object"});
    manager.sendEvent(CoreEvent{CoreEventType::loaded, Json{{"name", "x"}}});
    manager.sendEvent(CoreEvent{CoreEventType::log, Json{{"LogLevel", "loud"}}});
    manager.sendEvent(logEvent("fine"));
    EXPECT_TRUE(spinUntil([&] { return second.heard.size() == 1; }));
    EXPECT_EQ(first.heard, QStringList{"log:fine"});
    EXPECT_EQ(second.heard, QStringList{"log:fine"});
    EXPECT_EQ(log.count("core event"), 3);
}

TEST(CoreEventManagerTest, ListenersChangedByAHookAreHandledOverASnapshot) {
    CoreEventManager manager;
    RecordingListener first;
    RecordingListener removed;
    RecordingListener added;
    // Runs while "x" is being dispatched: removed is skipped although its turn was still to come,
    // and added has to wait for "y". Should the hook run again during "y", its second addition of
    // added comes too late for that event as well.
    first.onCrashDo = [&] {
        manager.removeListener(&removed);
        manager.addListener(&added);
    };
    manager.addListener(&first);
    manager.addListener(&removed);
    manager.sendEvent(CoreEvent{CoreEventType::crash, "x"});
    manager.sendEvent(CoreEvent{CoreEventType::crash, "y"});
    EXPECT_TRUE(spinUntil([&] { return first.heard.size() == 2; }));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(removed.heard.isEmpty()) << "a removed listener is not called any more";
    EXPECT_EQ(added.heard, QStringList{"crash:y"}) << "an added one hears only later events";
}

} // namespace
} // namespace velyn::test
