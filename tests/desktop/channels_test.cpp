/*
 * Runs both ends of the method channels in one process: two channels with the same name on one
 * messenger reach each other, one setting a handler and the other invoking. The window
 * notifications and launch at login are tested by the same route, with the test playing the
 * runner. Calls are delivered by the event loop, so results are checked after await() or
 * spinUntil() has run it. Each test declares its messenger first, which makes it outlive the
 * channels built on it.
 */
#include "desktop/auto_launch.h"
#include "plugins/method_channel.h"
#include "plugins/window_ext.h"

#include "log_capture.h"
#include "qt_print.h"
#include "support/async.h"

#include <gtest/gtest.h>

using velyn::ChannelMessenger;
using velyn::Json;
using velyn::MethodCall;
using velyn::MethodChannel;
using velyn::MethodChannelError;
using velyn::MethodResult;
using velyn::test::await;
using velyn::test::spin;
using velyn::test::spinUntil;
using namespace std::chrono_literals;

namespace {

// The runner's side of launch at login, with the login item kept in a flag.
struct FakeLoginItems {
    explicit FakeLoginItems(ChannelMessenger& messenger)
        : channel(QStringLiteral("launch_at_startup"), messenger) {
        // The handler captures this, so the object must stay where it was built while calls can
        // arrive. A call is recorded before it is examined, so an unknown method shows up in the
        // list too.
        channel.setMethodCallHandler([this](const MethodCall& call) -> QCoro::Task<MethodResult> {
            calls << call;
            if (call.method == QLatin1String("launchAtStartupIsEnabled")) {
                co_return malformed ? MethodResult::success("yes") : MethodResult::success(enabled);
            }
            // Unless writes are refused, at() and get<bool>() throw on a missing or non-boolean
            // value, so a wrongly shaped request cannot count as a write.
            if (call.method == QLatin1String("launchAtStartupSetEnabled")) {
                // A refused write is answered like a done one, as the system's service does.
                if (!refuseWrites)
                    enabled = call.arguments.at("setEnabledValue").get<bool>();
                co_return MethodResult::success();
            }
            co_return MethodResult::notImplemented();
        });
    }
    QStringList methods() const {
        QStringList names;
        for (const auto& c : calls)
            names << c.method;
        return names;
    }

    MethodChannel channel;
    QList<MethodCall> calls;
    bool enabled = false;
    bool malformed = false;
    bool refuseWrites = false;
};

} // namespace

TEST(MethodChannel, CallsAreCopiedAndAnsweredLater) {
    ChannelMessenger messenger;
    MethodChannel runner(QStringLiteral("echo"), messenger);
    Json seen;
    runner.setMethodCallHandler([&](const MethodCall& call) -> QCoro::Task<MethodResult> {
        seen = call.arguments;
        co_return MethodResult::success(Json{{"method", call.method.toStdString()}, {"got", call.arguments}});
    });
    MethodChannel program(QStringLiteral("echo"), messenger);

    Json arguments = {{"a", 1}};
    auto pending = program.invokeMethod(QStringLiteral("ping"), arguments);
    EXPECT_TRUE(seen.is_null()); // delivered on a later turn of the event loop
    // The caller's object changes between the call and its delivery. The answer still carries 1,
    // which shows that the arguments were copied when the call was made.
    arguments["a"] = 2;
    const Json answer = await(std::move(pending));
    EXPECT_EQ(answer, (Json{{"method", "ping"}, {"got", {{"a", 1}}}}));
}

TEST(MethodChannel, ErrorsNotImplementedAndNobodyServingFailTheCall) {
    ChannelMessenger messenger;
    MethodChannel side(QStringLiteral("c"), messenger);
    side.setMethodCallHandler([](const MethodCall& call) -> QCoro::Task<MethodResult> {
        if (call.method == QLatin1String("bad"))
            co_return MethodResult::error(QStringLiteral("E1"), QStringLiteral("broken"));
        if (call.method == QLatin1String("throws"))
            throw std::runtime_error("handler blew up");
        co_return MethodResult::notImplemented();
    });
    MethodChannel caller(QStringLiteral("c"), messenger);
    // Turns a failed call into its code. A call that succeeds yields a text that matches none of
    // the expected codes, so a missing failure cannot slip through.
    const auto codeOf = [&](const char* method, const MethodChannel& channel) {
        try {
            await(channel.invokeMethod(QString::fromLatin1(method)));
        } catch (const MethodChannelError& e) {
            return e.code();
        }
        return QStringLiteral("no failure");
    };
    EXPECT_EQ(codeOf("bad", caller), QStringLiteral("E1"));
    EXPECT_EQ(codeOf("throws", caller), QStringLiteral("handler-failed"));
    EXPECT_EQ(codeOf("other", caller), QStringLiteral("not-implemented"));
    // The temporary channel lives until the end of the full expression, which covers the whole
    // wait inside codeOf.
    EXPECT_EQ(codeOf("any", MethodChannel(QStringLiteral("unserved"), messenger)),
              QStringLiteral("channel-unavailable"));
}

TEST(WindowExt, ShouldTerminateReachesEveryListenerTaskbarCreatedTheSecondNotification) {
    struct Listener : velyn::WindowExtListener {
        void onShouldTerminate() override { ++terminate; }
        void onTaskbarCreated() override { ++taskbar; }
        int terminate = 0;
        int taskbar = 0;
    };
    ChannelMessenger messenger;
    velyn::WindowExtManager manager(messenger);
    Listener first, second, removed;
    manager.addListener(&first);
    manager.addListener(&second);
    manager.addListener(&removed);
    manager.removeListener(&removed);

    MethodChannel runner(QStringLiteral("window_ext"), messenger);
    EXPECT_TRUE(await(runner.invokeMethod(QStringLiteral("shouldTerminate"))).is_null());
    await(runner.invokeMethod(QStringLiteral("taskbarCreated")));
    // An unknown notification must neither fail the call, which would throw out of await(), nor
    // raise a counter.
    await(runner.invokeMethod(QStringLiteral("somethingElse")));

    EXPECT_EQ(first.terminate, 1);
    EXPECT_EQ(second.terminate, 1);
    EXPECT_EQ(removed.terminate, 0);
    EXPECT_EQ(first.taskbar, 1);
}

TEST(AutoLaunch, AsksAndSwitchesOnlyWhenNeeded) {
    ChannelMessenger messenger;
    FakeLoginItems items(messenger);
    velyn::AutoLaunch autoLaunch(messenger);

    EXPECT_FALSE(await(autoLaunch.isEnable()));
    EXPECT_TRUE(await(autoLaunch.disable()));
    // One question comes from isEnable() and one from disable(), which finds the item already off
    // and sends no change.
    EXPECT_EQ(items.methods(), (QStringList{"launchAtStartupIsEnabled", "launchAtStartupIsEnabled"}));

    items.calls.clear();
    EXPECT_TRUE(await(autoLaunch.enable()));
    EXPECT_TRUE(items.enabled);
    // Asked, switched, asked again.
    EXPECT_EQ(items.methods(), (QStringList{"launchAtStartupIsEnabled", "launchAtStartupSetEnabled",
                                            "launchAtStartupIsEnabled"}));
    EXPECT_EQ(items.calls[1].arguments, (Json{{"setEnabledValue", true}}));

    items.calls.clear();
    await(autoLaunch.updateStatus(true)); // already on: no change sent
    EXPECT_EQ(items.methods(), QStringList{"launchAtStartupIsEnabled"});

    await(autoLaunch.updateStatus(false)); // the switch itself is not waited for
    // The list was not cleared after the previous step, so its one question is still in front.
    // Switching off adds four calls: the status question, then ask, set and ask again as in
    // enable() above. That makes five, with the write at index 3.
    ASSERT_TRUE(spinUntil([&] { return items.calls.size() == 5; }, 1000ms));
    EXPECT_FALSE(items.enabled);
    EXPECT_EQ(items.methods().mid(1), (QStringList{"launchAtStartupIsEnabled", "launchAtStartupIsEnabled",
                                                   "launchAtStartupSetEnabled", "launchAtStartupIsEnabled"}));
    EXPECT_EQ(items.calls[3].arguments, (Json{{"setEnabledValue", false}}));
}

TEST(AutoLaunch, AWriteTheSystemRefusedIsReadBackAsNotDone) {
    ChannelMessenger messenger;
    FakeLoginItems items(messenger);
    items.refuseWrites = true;
    velyn::AutoLaunch autoLaunch(messenger);

    // The write was answered as a success, so the false result has to come from the question asked
    // after it.
    EXPECT_FALSE(await(autoLaunch.enable()));
    EXPECT_FALSE(await(autoLaunch.isEnable()));
}

TEST(AutoLaunch, MalformedOrMissingAnswerFails) {
    ChannelMessenger messenger;
    velyn::AutoLaunch autoLaunch(messenger);
    EXPECT_THROW(await(autoLaunch.updateStatus(true)), MethodChannelError); // nobody serves the channel
    // The handler appears after autoLaunch was built and already failed once, yet the same object
    // reaches it on the next call.
    FakeLoginItems items(messenger);
    items.malformed = true;
    EXPECT_THROW(await(autoLaunch.isEnable()), MethodChannelError);
    EXPECT_FALSE(items.enabled);
}
