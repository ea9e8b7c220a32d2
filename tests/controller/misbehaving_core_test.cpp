// The controller against a core that answers wrongly: a reply of the wrong kind fails its call at once,
// and the start, connect and disconnect go on past it (or say why they could not), never waiting longer
// than a call's own time limit.

#include "controller/app_harness.h"

#include "models/profile.h"
#include "setup_controller_ext.h"
#include "state/derived_providers.h"
#include "state/profile_inputs.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace velyn::test {
namespace {

// A transport that keeps, for every call, how long it took against its limit and how it ended.
class TimedCoreService final : public CoreService {
public:
    struct Call {
        ActionMethod method;
        qint64 took;
        qint64 limit;
        bool wrongReply;
    };

    TimedCoreService(CoreServiceOptions options, EventSink sink)
        : CoreService(options, std::move(sink))
        , m_replyTimeout(options.replyTimeout) {}

    QCoro::Task<std::optional<ActionResult>> invoke(ActionMethod method, Json data,
                                                    std::optional<std::chrono::milliseconds> timeout,
                                                    CoreReplyKind expected) override {
        // The record outlives the transport, so nothing after the wait touches `this`.
        const std::shared_ptr<QList<Call>> calls = m_calls;
        const qint64 limit = timeout.value_or(m_replyTimeout).count();
        QElapsedTimer elapsed;
        elapsed.start();
        std::optional<ActionResult> reply;
        try {
            QCoro::Task<std::optional<ActionResult>> calling =
                CoreService::invoke(method, std::move(data), timeout, expected);
            reply = co_await std::move(calling);
        } catch (const CoreWrongReplyError&) {
            calls->append({method, elapsed.elapsed(), limit, true});
            throw;
        }
        calls->append({method, elapsed.elapsed(), limit, false});
        co_return reply;
    }

    QList<Call> calls() const { return *m_calls; }

private:
    std::chrono::milliseconds m_replyTimeout;
    std::shared_ptr<QList<Call>> m_calls = std::make_shared<QList<Call>>();
};

ControllerHarness::Setup timedSetup(std::chrono::milliseconds replyTimeout) {
    ControllerHarness::Setup setup;
    setup.replyTimeout = replyTimeout;
    setup.makeService = [](CoreServiceOptions options,
                           CoreService::EventSink sink) -> std::unique_ptr<CoreService> {
        return std::make_unique<TimedCoreService>(std::move(options), std::move(sink));
    };
    return setup;
}

TimedCoreService& timed(ControllerHarness& harness) {
    return static_cast<TimedCoreService&>(*harness.service);
}

// One stored profile that the stand-in core can run, with a group of two nodes, made the current one.
void addProfile(ControllerHarness& harness) {
    harness.addProfile(77, QStringLiteral("mode: rule\n"
                                          "proxies:\n"
                                          "  - {name: node-a, type: ss, server: 127.0.0.1, port: 1, cipher: "
                                          "aes-128-gcm, password: x}\n"
                                          "  - {name: node-b, type: ss, server: 127.0.0.1, port: 2, cipher: "
                                          "aes-128-gcm, password: y}\n"
                                          "proxy-groups:\n"
                                          "  - {name: Proxy, type: select, proxies: [node-a, node-b, DIRECT]}\n"
                                          "rules:\n"
                                          "  - MATCH,DIRECT\n"));
}

// Runs a step to its end: none when it completed, else the failure it reported.
std::optional<std::string> failureOfStep(QCoro::Task<void> step) {
    try {
        await(std::move(step));
        return std::nullopt;
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
}

bool started(ControllerHarness& harness) {
    return harness.ref().read(runTimeProvider).has_value();
}

// ---- One wrong reply where it matters most ---------------------------------------------------------------

TEST(WrongCoreReply, AWrongAnswerToTheListenerKeepsNeitherConnectNorDisconnectFromCompleting) {
    ControllerHarness harness(timedSetup(3s));
    addProfile(harness);
    await(harness.app.attach(harness.ref()));
    ASSERT_EQ(harness.coreStatus(), CoreStatus::connected);
    LogCapture log;

    harness.scenario.fault("startListener", {{"kind", "wrongType"}});
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(failureOfStep(harness.app.setup().updateStatus(true)), std::nullopt);
    EXPECT_TRUE(spinUntil([&] { return started(harness); }, 2s));
    EXPECT_TRUE(harness.ref().read(isStartProvider));

    harness.scenario.fault("stopListener", {{"kind", "wrongType"}});
    EXPECT_EQ(failureOfStep(harness.app.setup().updateStatus(false)), std::nullopt);
    EXPECT_FALSE(started(harness));
    EXPECT_FALSE(harness.ref().read(isStartProvider));
    EXPECT_LT(elapsed.elapsed(), 1500) << "a call waited for its 3 s limit after its answer came";

    EXPECT_EQ(log.count(QStringLiteral("core listener not switched: the core answered startListener with a "
                                       "string where a boolean was expected")),
              1)
        << log.dump().toStdString();
    EXPECT_EQ(log.count(QStringLiteral("core listener not switched: the core answered stopListener")), 1);
}

TEST(WrongCoreReply, ARestartWhoseInitIsAnsweredWronglyGoesOnAndTellsWhy) {
    ControllerHarness harness(timedSetup(3s));
    await(harness.app.attach(harness.ref()));
    harness.scenario.fault("initClash", {{"kind", "wrongType"}});
    QList<std::optional<QString>> coreErrors;
    Subscription watch = harness.ref().listen(
        coreErrorProvider,
        [&](const std::optional<QString>&, const std::optional<QString>& next) { coreErrors << next; });
    const qint64 appliesBefore = harness.ref().read(checkIpNumProvider);

    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(failureOfStep(harness.app.core().restartCore()), std::nullopt);

    EXPECT_LT(elapsed.elapsed(), 1500);
    EXPECT_EQ(harness.coreStatus(), CoreStatus::connected);
    EXPECT_TRUE(coreErrors.contains(std::optional<QString>(
        QStringLiteral("the core answered initClash with a string where a boolean was expected"))));
    // It went on to apply the profile, which asks for an address check once the core has taken it.
    EXPECT_GT(harness.ref().read(checkIpNumProvider), appliesBefore);
}

// ---- A core that misbehaves throughout --------------------------------------------------------------------

class MisbehavingCoreController : public ::testing::TestWithParam<int> {};

TEST_P(MisbehavingCoreController, StartConnectAndDisconnectEndOrSayWhyAndNoCallOutwaitsItsLimit) {
    constexpr auto limit = 300ms;
    ControllerHarness harness(timedSetup(limit));
    // Late replies reach past the limit; wrong ones come often enough to meet several in every run.
    harness.scenario.set("misbehave", Json{{"seed", GetParam()}, {"lateMs", 500}, {"wrongKindPercent", 20}});
    addProfile(harness);
    // It hears the start only: once the start completes, the program's own in-app log takes the lines over.
    LogCapture log;
    QList<std::optional<QString>> coreErrors;
    Subscription watch = harness.ref().listen(
        coreErrorProvider,
        [&](const std::optional<QString>&, const std::optional<QString>& next) { coreErrors << next; });

    QElapsedTimer elapsed;
    elapsed.start();
    const std::optional<std::string> startFailure = failureOfStep(harness.app.attach(harness.ref()));
    const qint64 startTook = elapsed.elapsed();
    EXPECT_EQ(startFailure, std::nullopt) << "the start sequence never fails outwards";
    EXPECT_TRUE(harness.ref().read(initProvider));
    EXPECT_EQ(harness.coreStatus(), CoreStatus::connected);
    // Had the core's initialisation failed, the core error said why.
    const QString initFailure = QStringLiteral("init core failed: ");
    for (const LogCapture::Line& line : log.lines()) {
        if (line.text.contains(initFailure)) {
            const QString why = line.text.mid(line.text.indexOf(initFailure) + initFailure.size());
            EXPECT_TRUE(coreErrors.contains(std::optional<QString>(why))) << why.toStdString();
        }
    }

    // Connect: it completes (the update loop runs), or the proxy stays stopped with the failure shown (a
    // configuration the core did not take), or it reports why not.
    std::optional<std::string> connectFailure = failureOfStep(harness.app.setup().updateStatus(true));
    if (!connectFailure) {
        EXPECT_TRUE(spinUntil(
            [&] { return started(harness) || harness.ref().read(startFailedProvider); }, 3s))
            << "connect neither completed nor failed";
        if (harness.ref().read(startFailedProvider)) {
            EXPECT_FALSE(started(harness));
            connectFailure = "refused: the proxy stays stopped";
        }
    }
    // Let the debounced apply, the update loop and the core's events run against the misbehaving core.
    spin(400ms);

    // Disconnect: it completes or reports why not.
    const std::optional<std::string> disconnectFailure =
        failureOfStep(harness.app.setup().updateStatus(false));
    if (!disconnectFailure) {
        EXPECT_FALSE(started(harness));
        EXPECT_FALSE(harness.ref().read(isStartProvider));
    }

    // The core still answers wrongly now and then; such an answer ends its call at once.
    bool metWrongReply = false;
    for (int i = 0; i < 100 && !metWrongReply; ++i) {
        try {
            await(harness.core->isInit());
        } catch (const CoreWrongReplyError&) {
            metWrongReply = true;
        }
    }
    EXPECT_TRUE(metWrongReply);

    const QList<TimedCoreService::Call> calls = timed(harness).calls();
    int wrongReplies = 0;
    std::string wrongOnes;
    for (const TimedCoreService::Call& call : calls) {
        const std::string name(enumName(call.method));
        EXPECT_LE(call.took, call.limit + 250) << name << " waited beyond its limit";
        if (call.wrongReply) {
            ++wrongReplies;
            wrongOnes += " " + name;
            EXPECT_LT(call.took, call.limit / 2) << name << " waited after its wrong reply";
        }
    }
    EXPECT_GE(calls.size(), 5);
    EXPECT_GT(wrongReplies, 0);
    // A start behind wrong replies takes a few limits at most, never minutes.
    EXPECT_LT(startTook, 6000);
    // Nothing that came from the core ended its connection.
    EXPECT_EQ(harness.coreStatus(), CoreStatus::connected);
    std::printf(
        "[seed %d] start %lld ms, %lld calls, wrong replies to%s; start %s, connect %s, disconnect %s\n",
        GetParam(), static_cast<long long>(startTook), static_cast<long long>(calls.size()),
        wrongOnes.c_str(), startFailure.value_or("completed").c_str(),
        connectFailure.value_or("completed").c_str(), disconnectFailure.value_or("completed").c_str());
}

INSTANTIATE_TEST_SUITE_P(Seeds, MisbehavingCoreController, ::testing::Values(1, 2, 3, 7, 11, 42, 1234, 9001));

} // namespace
} // namespace velyn::test
