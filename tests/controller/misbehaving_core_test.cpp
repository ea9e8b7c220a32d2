// The controller against a core that answers wrongly: a reply of the wrong kind fails its call at once,
// and the start, connect and disconnect go on past it (or say why they could not), never waiting longer
// than a call's own time limit.

#include "controller/app_harness.h"

#include "models/profile.h"
#include "setup_controller_ext.h"
#include "state/derived_providers.h"
#include "state/profile_inputs.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace velyn::test {
namespace {

// A transport that keeps, for every call, how it ended.
class TimedCoreService final : public CoreService {
public:
    struct Call {
        ActionMethod method;
        bool wrongReply;
    };

    TimedCoreService(CoreServiceOptions options, EventSink sink)
        : CoreService(options, std::move(sink)) {}

    QCoro::Task<std::optional<ActionResult>> invoke(ActionMethod method, Json data,
                                                    std::optional<std::chrono::milliseconds> timeout,
                                                    CoreReplyKind expected) override {
        // The record outlives the transport, so nothing after the wait touches `this`.
        const std::shared_ptr<QList<Call>> calls = m_calls;
        ++*m_started;
        std::optional<ActionResult> reply;
        try {
            QCoro::Task<std::optional<ActionResult>> calling =
                CoreService::invoke(method, std::move(data), timeout, expected);
            reply = co_await std::move(calling);
        } catch (const CoreWrongReplyError&) {
            calls->append({method, true});
            throw;
        }
        calls->append({method, false});
        co_return reply;
    }

    QList<Call> calls() const { return *m_calls; }
    // Calls made that have not ended yet.
    qsizetype waiting() const { return *m_started - m_calls->size(); }
    qsizetype endedCallsOf(ActionMethod method) const {
        return std::count_if(m_calls->cbegin(), m_calls->cend(),
                             [method](const Call& call) { return call.method == method; });
    }

private:
    std::shared_ptr<QList<Call>> m_calls = std::make_shared<QList<Call>>();
    std::shared_ptr<qsizetype> m_started = std::make_shared<qsizetype>(0);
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

// Every call may wait this long for its reply: a step that ends did not wait for one.
constexpr auto kRepliesNeverDue = std::chrono::hours(1);

// Runs a step as `failureOfStep` does, failing the test (not hanging it) if the step never ends.
std::optional<std::string> failureOfEndingStep(QCoro::Task<void> step) {
    // Shared with the step: one given up on runs on by itself.
    auto failure = std::make_shared<std::optional<std::string>>();
    auto run = [](QCoro::Task<void> inner, std::shared_ptr<std::optional<std::string>> into) -> QCoro::Task<void> {
        try {
            co_await std::move(inner);
        } catch (const std::exception& error) {
            *into = std::string(error.what());
        }
    };
    if (!finishes(run(std::move(step), failure))) {
        ADD_FAILURE() << "the step did not end: a call waited for its limit after its answer came";
        return std::string("did not end");
    }
    return *failure;
}

TEST(WrongCoreReply, AWrongAnswerToTheListenerKeepsNeitherConnectNorDisconnectFromCompleting) {
    ControllerHarness harness(timedSetup(kRepliesNeverDue));
    addProfile(harness);
    await(harness.app.attach(harness.ref()));
    ASSERT_EQ(harness.coreStatus(), CoreStatus::connected);
    LogCapture log;

    harness.scenario.fault("startListener", {{"kind", "wrongType"}});
    EXPECT_EQ(failureOfEndingStep(harness.app.setup().updateStatus(true)), std::nullopt);
    EXPECT_TRUE(spinUntil([&] { return started(harness); }, 2s));
    EXPECT_TRUE(harness.ref().read(isStartProvider));

    harness.scenario.fault("stopListener", {{"kind", "wrongType"}});
    EXPECT_EQ(failureOfEndingStep(harness.app.setup().updateStatus(false)), std::nullopt);
    EXPECT_FALSE(started(harness));
    EXPECT_FALSE(harness.ref().read(isStartProvider));

    EXPECT_EQ(log.count(QStringLiteral("core listener not switched: the core answered startListener with a "
                                       "string where a boolean was expected")),
              1)
        << log.dump().toStdString();
    EXPECT_EQ(log.count(QStringLiteral("core listener not switched: the core answered stopListener")), 1);
}

TEST(WrongCoreReply, ARestartWhoseInitIsAnsweredWronglyGoesOnAndTellsWhy) {
    ControllerHarness harness(timedSetup(kRepliesNeverDue));
    await(harness.app.attach(harness.ref()));
    harness.scenario.fault("initClash", {{"kind", "wrongType"}});
    QList<std::optional<QString>> coreErrors;
    Subscription watch = harness.ref().listen(
        coreErrorProvider,
        [&](const std::optional<QString>&, const std::optional<QString>& next) { coreErrors << next; });
    const qint64 appliesBefore = harness.ref().read(checkIpNumProvider);

    EXPECT_EQ(failureOfEndingStep(harness.app.core().restartCore()), std::nullopt);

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

    // A start behind wrong replies takes a few limits at most, never minutes (the guard of the wait).
    const std::optional<std::string> startFailure = failureOfEndingStep(harness.app.attach(harness.ref()));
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
    // Let the update loop run against the misbehaving core, two passes of it when the proxy runs, and every
    // call under way (the debounced apply's, say) end, late or wrong as it may be.
    if (started(harness)) {
        const qsizetype samples = timed(harness).endedCallsOf(ActionMethod::getTraffic);
        EXPECT_TRUE(spinUntil(
            [&] { return timed(harness).endedCallsOf(ActionMethod::getTraffic) >= samples + 2; }, 30s))
            << "the update loop did not run";
    }
    EXPECT_TRUE(spinUntil([&] { return timed(harness).waiting() == 0; }, 30s));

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
    // A wrong reply ends its call with the failure that names it: had the call waited on after it, the
    // limit would have ended it with no reply instead, and no call would end so.
    for (const TimedCoreService::Call& call : calls) {
        if (call.wrongReply) {
            ++wrongReplies;
            wrongOnes += " " + std::string(enumName(call.method));
        }
    }
    EXPECT_GE(calls.size(), 5);
    EXPECT_GT(wrongReplies, 0);
    // Nothing that came from the core ended its connection.
    EXPECT_EQ(harness.coreStatus(), CoreStatus::connected);
    std::printf(
        "[seed %d] %lld calls, wrong replies to%s; start %s, connect %s, disconnect %s\n", GetParam(),
        static_cast<long long>(calls.size()),
        wrongOnes.c_str(), startFailure.value_or("completed").c_str(),
        connectFailure.value_or("completed").c_str(), disconnectFailure.value_or("completed").c_str());
}

INSTANTIATE_TEST_SUITE_P(Seeds, MisbehavingCoreController, ::testing::Values(1, 2, 3, 7, 11, 42, 1234, 9001));

} // namespace
} // namespace velyn::test
