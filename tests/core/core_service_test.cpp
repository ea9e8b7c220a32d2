#include "core_test_support.h"

#include "core/core_socket_server.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

namespace velyn::test {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kAnHour = std::chrono::hours(1);

class CoreServiceTest : public CoreServiceFixture {
protected:
    void startCore() { await(service->start()); }

    std::optional<ActionResult> call(ActionMethod method, Json data = nullptr,
                                     std::optional<std::chrono::milliseconds> timeout = {},
                                     CoreReplyKind expected = CoreReplyKind::any) {
        return await(service->invoke(method, std::move(data), timeout, expected));
    }
};

// ---- Binding --------------------------------------------------------------------------------------------

TEST(CoreSocketPath, DrawsFromTheFixedPattern) {
    const QRegularExpression pattern(QStringLiteral("^/tmp/VelynSocket_(0|[1-9][0-9]{0,3})\\.sock$"));
    for (int i = 0; i < 200; ++i)
        EXPECT_TRUE(pattern.match(drawCoreSocketPath()).hasMatch());
}

TEST(CoreSocketServerTest, BindsOwnerOnlyAndDeletesTheFileOnClose) {
    CoreSocketServer server;
    ASSERT_TRUE(server.bind(drawCoreSocketPath()));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(server.path()).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600);
    EXPECT_EQ(info.st_uid, ::getuid());
    const QString path = server.path();
    server.close();
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(CoreServiceTest, RemovesAStaleFileBeforeBinding) {
    service.reset();
    QFile stale(socketPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    makeService(fastOptions(socketPath()));
    EXPECT_TRUE(service->isServerReady());
    EXPECT_EQ(service->socketPath(), socketPath());
}

TEST_F(CoreServiceTest, DrawsANewPathForEveryAttempt) {
    service.reset();
    // A folder with content at a path cannot be removed as a stale socket, so that attempt fails.
    const QStringList paths{m_dir.filePath("taken1"), m_dir.filePath("taken2"), m_dir.filePath("free.sock")};
    QDir(m_dir.path()).mkpath("taken1/x");
    QDir(m_dir.path()).mkpath("taken2/x");
    auto options = fastOptions(socketPath());
    int drawn = 0;
    options.drawSocketPath = [&] { return paths[drawn++]; };
    makeService(options);
    EXPECT_EQ(drawn, 3);
    EXPECT_EQ(service->socketPath(), paths[2]);
    startCore();
    EXPECT_TRUE(service->isConnected());
}

TEST_F(CoreServiceTest, APathAnotherCopyListensOnIsLeftToItAndAnotherIsDrawn) {
    service.reset();
    const QString taken = m_dir.filePath("taken.sock");
    QLocalServer otherCopy;
    ASSERT_TRUE(otherCopy.listen(taken));
    auto options = fastOptions(socketPath());
    const QStringList paths{taken, m_dir.filePath("free.sock")};
    int drawn = 0;
    options.drawSocketPath = [&] { return paths[drawn++]; };
    makeService(options);
    EXPECT_EQ(service->socketPath(), paths[1]);
    QLocalSocket client;
    client.connectToServer(taken);
    EXPECT_TRUE(client.waitForConnected(1000));
    EXPECT_TRUE(otherCopy.waitForNewConnection(1000));
}

TEST_F(CoreServiceTest, ThreeFailedBindsLeaveNoServerAndStartFailsAtOnce) {
    service.reset();
    QDir(m_dir.path()).mkpath("taken/x");
    auto options = fastOptions(socketPath());
    int drawn = 0;
    options.drawSocketPath = [&] {
        ++drawn;
        return m_dir.filePath("taken");
    };
    LogCapture log;
    makeService(options);
    EXPECT_EQ(drawn, 3);
    EXPECT_FALSE(service->isServerReady());
    EXPECT_TRUE(log.contains("retry error"));
    EXPECT_THROW(await(service->start()), CoreStartError);
    EXPECT_FALSE(await(service->preload()).isEmpty());
    EXPECT_TRUE(await(service->destroy()));
}

// A socket file on which nobody listens any more, as a killed program leaves it.
void leaveStaleSocket(const QString& path) {
    QLocalServer server;
    ASSERT_TRUE(server.listen(path));
    // Closing deletes the file; a second name for it survives, as the file of a killed program does.
    const QByteArray kept = QFile::encodeName(path) + ".kept";
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), kept.constData()), 0);
    server.close();
    ASSERT_EQ(::rename(kept.constData(), QFile::encodeName(path).constData()), 0);
}

TEST(StaleCoreSockets, OnlyOurOwnSocketsThatNobodyListensOnAreRemoved) {
    QTemporaryDir folder;
    const auto at = [&](const char* name) { return folder.filePath(QString::fromLatin1(name)); };
    leaveStaleSocket(at("VelynSocket_12.sock"));
    leaveStaleSocket(at("VelynSocket_0.sock"));
    leaveStaleSocket(at("OtherSocket_3.sock"));
    leaveStaleSocket(at("VelynSocket_12345.sock"));
    QLocalServer live;
    ASSERT_TRUE(live.listen(at("VelynSocket_7.sock")));
    QFile plain(at("VelynSocket_8.sock"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    leaveStaleSocket(folder.filePath(QStringLiteral("elsewhere.sock")));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("elsewhere.sock")), at("VelynSocket_9.sock")));
    // Another user's socket stays, which only a privileged test run can set up.
    const bool privileged = ::geteuid() == 0;
    if (privileged) {
        leaveStaleSocket(at("VelynSocket_10.sock"));
        ASSERT_EQ(::lchown(QFile::encodeName(at("VelynSocket_10.sock")).constData(), 12345, 12345), 0);
    }

    EXPECT_EQ(removeStaleCoreSockets(folder.path()), 2);

    const auto exists = [&](const char* name) {
        return QFileInfo(at(name)).isSymLink() || QFileInfo::exists(at(name));
    };
    EXPECT_FALSE(exists("VelynSocket_12.sock"));
    EXPECT_FALSE(exists("VelynSocket_0.sock"));
    for (const char* kept : {"OtherSocket_3.sock", "VelynSocket_12345.sock", "VelynSocket_7.sock",
                             "VelynSocket_8.sock", "VelynSocket_9.sock"})
        EXPECT_TRUE(exists(kept)) << kept;
    if (privileged) {
        EXPECT_TRUE(exists("VelynSocket_10.sock"));
    }
    // The live one still takes connections.
    QLocalSocket client;
    client.connectToServer(at("VelynSocket_7.sock"));
    EXPECT_TRUE(client.waitForConnected(1000));
}

TEST_F(CoreServiceTest, ClearsTheStaleSocketsOfEarlierRunsBeforeBinding) {
    service.reset();
    QTemporaryDir folder;
    leaveStaleSocket(folder.filePath(QStringLiteral("VelynSocket_42.sock")));
    CoreServiceOptions options = fastOptions(socketPath());
    options.staleSocketFolder = folder.path();
    makeService(options);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("VelynSocket_42.sock"))));
    EXPECT_TRUE(service->isServerReady());
}

// ---- Start and connection -----------------------------------------------------------------------------

TEST_F(CoreServiceTest, StartsTheCoreWithTheSocketPathAndConnects) {
    EXPECT_FALSE(service->isConnected());
    EXPECT_EQ(await(service->preload()), QString());
    EXPECT_TRUE(service->isConnected());
    EXPECT_EQ(service->livingProcessCount(), 1);
    const auto reply = call(ActionMethod::getIsInit, nullptr, {}, CoreReplyKind::boolean);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->data, Json(false));
    EXPECT_EQ(reply->code, ResultType::success);
}

TEST_F(CoreServiceTest, RestartEndsThePreviousCore) {
    startCore();
    startCore();
    EXPECT_TRUE(service->isConnected());
    EXPECT_TRUE(spinUntil([&] { return service->livingProcessCount() == 1; }));
    EXPECT_EQ(socketDoneCount(), 0);
    EXPECT_TRUE(call(ActionMethod::forceGc));
}

TEST_F(CoreServiceTest, MissingExecutableFailsTheStart) {
    service.reset();
    auto options = fastOptions(socketPath());
    options.corePath = m_dir.filePath("no-such-core");
    makeService(options);
    try {
        await(service->start());
        FAIL() << "start succeeded";
    } catch (const CoreStartError& error) {
        EXPECT_EQ(error.kind(), CoreStartError::Kind::notStarted);
    }
    EXPECT_THROW(await(service->preload()), CoreStartError);
    EXPECT_EQ(service->livingProcessCount(), 0);
}

TEST_F(CoreServiceTest, StartEndsWhenTheCoreExitsBeforeConnecting) {
    // With an hour to connect, a start that ends learnt of the exit rather than waiting out the limit.
    service.reset();
    auto options = fastOptions(socketPath());
    options.connectTimeout = std::chrono::hours(1);
    makeService(options);
    scenario.set("exitBeforeConnect", 3);
    const std::optional<QString> ended = finishedWith(service->preload());
    ASSERT_TRUE(ended) << "the start waited for a core that had exited";
    const QString failure = *ended;
    EXPECT_TRUE(failure.contains("code 3")) << failure.toStdString();
    EXPECT_FALSE(service->isConnected());
    EXPECT_FALSE(await(service->shutdown(false))) << "no process is held after it ended";
}

TEST_F(CoreServiceTest, StartGivesUpOnACoreThatNeverConnects) {
    service.reset();
    auto options = fastOptions(socketPath());
    options.connectTimeout = 200ms;
    makeService(options);
    scenario.set("connect", false);
    try {
        await(service->start());
        FAIL() << "start succeeded";
    } catch (const CoreStartError& error) {
        EXPECT_EQ(error.kind(), CoreStartError::Kind::notConnected);
    }
    // Nothing to wait for without a connection: it has ended before the event loop turns once.
    QCoro::Task<bool> shutdown = service->shutdown(true);
    ASSERT_TRUE(shutdown.isReady()) << "the shutdown waited without a connection";
    EXPECT_TRUE(await(std::move(shutdown)));
}

TEST_F(CoreServiceTest, LogsTheCoresOutputChunkByChunk) {
    LogCapture log;
    scenario.set("print", Json::array({"first chunk on stdout", "second chunk on stderr"}));
    startCore();
    EXPECT_TRUE(spinUntil([&] { return log.contains("second chunk on stderr"); }));
    EXPECT_EQ(log.count("[APP] first chunk on stdout", LogLevel::warning), 1);
    EXPECT_EQ(log.count("[APP] second chunk on stderr", LogLevel::warning), 1);
}

TEST_F(CoreServiceTest, RefusesAConnectionFromAnyOtherProcess) {
    startCore();
    // This test's own process is not the core that was started.
    QLocalSocket intruder;
    intruder.connectToServer(service->socketPath());
    // The intruder connects, is refused, and the current connection keeps working.
    EXPECT_TRUE(spinUntil([&] { return intruder.state() == QLocalSocket::UnconnectedState; }, 1min));
    EXPECT_TRUE(service->isConnected());
    EXPECT_EQ(socketDoneCount(), 0);
    const auto reply = call(ActionMethod::getIsInit);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->data, Json(false));
}

TEST_F(CoreServiceTest, RefusesAConnectionWhenNoCoreWasStarted) {
    QLocalSocket stranger;
    stranger.connectToServer(service->socketPath());
    EXPECT_TRUE(spinUntil([&] { return stranger.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_FALSE(service->isConnected());
}

TEST_F(CoreServiceTest, ASecondConnectionOfTheCoreReplacesTheFirstQuietly) {
    startCore();
    scenario.fault("getMemory", {{"kind", "secondConnection"}});
    const auto reply = call(ActionMethod::getMemory, nullptr, {}, CoreReplyKind::text);
    ASSERT_TRUE(reply);
    scenario.write(Json::object());
    EXPECT_TRUE(call(ActionMethod::forceGc));
    EXPECT_TRUE(call(ActionMethod::getIsInit)) << "the connection goes on";
    EXPECT_EQ(socketDoneCount(), 0);
}

// ---- Crash and shutdown ----------------------------------------------------------------------------------

TEST_F(CoreServiceTest, TheCoreClosingItsSocketIsACrash) {
    startCore();
    scenario.fault("forceGc", {{"kind", "closeSocket"}});
    EXPECT_FALSE(call(ActionMethod::forceGc, nullptr, 300ms));
    EXPECT_TRUE(spinUntil([&] { return socketDoneCount() == 1; }));
    EXPECT_TRUE(service->isConnected()) << "it reads as connected until a shutdown";
    // The connection's end is known already: the shutdown waits for nothing.
    QCoro::Task<bool> shutdown = service->shutdown(true);
    ASSERT_TRUE(shutdown.isReady()) << "the shutdown waited for an ended connection";
    EXPECT_TRUE(await(std::move(shutdown)));
    EXPECT_FALSE(service->isConnected());
    EXPECT_EQ(socketDoneCount(), 1);
}

TEST_F(CoreServiceTest, TheCoreExitingIsACrash) {
    startCore();
    scenario.fault("forceGc", {{"kind", "exit"}, {"code", 1}});
    EXPECT_FALSE(call(ActionMethod::forceGc, nullptr, 300ms));
    EXPECT_TRUE(spinUntil([&] { return socketDoneCount() == 1; }));
}

// Once the core has gone (its connection ended, or it was shut down) and no start is under way, nothing can
// answer: calls end at once with no reply, those already waiting included, instead of at their limits.
TEST_F(CoreServiceTest, CallsEndAtOnceWhileTheCoreIsKnownToBeGone) {
    service.reset();
    CoreServiceOptions options = fastOptions(socketPath());
    options.commands.connectWait = kAnHour;
    options.replyTimeout = kAnHour;
    makeService(options);
    EXPECT_FALSE(service->isCoreGone()) << "before any start the core is on its way";
    startCore();
    scenario.fault("getMemory", {{"kind", "noReply"}});
    bool waitingEnded = false;
    auto waiting = [&]() -> QCoro::Task<void> {
        co_await service->getMemory();
        waitingEnded = true;
    };
    runDetached(waiting(), QStringLiteral("waiting"));
    // The core reads its commands in order: once a later one is answered, the first is waiting for good.
    ASSERT_TRUE(call(ActionMethod::getIsInit));
    ASSERT_FALSE(waitingEnded);

    scenario.fault("forceGc", {{"kind", "exit"}, {"code", 1}});
    runDetached(service->forceGc(), QStringLiteral("crash"));
    ASSERT_TRUE(spinUntil([&] { return socketDoneCount() == 1; }));
    EXPECT_TRUE(service->isCoreGone());
    EXPECT_TRUE(spinUntil([&] { return waitingEnded; }, 1min)) << "a call waited on an ended connection";

    bool ended = false;
    auto asking = [&]() -> QCoro::Task<void> {
        co_await service->getTraffic(false);
        co_await service->stopListener(std::chrono::milliseconds(20000));
        ended = true;
    };
    for (const bool shutDown : {false, true}) {
        if (shutDown)
            await(service->shutdown(false));
        ended = false;
        runDetached(asking(), QStringLiteral("asking"));
        EXPECT_TRUE(spinUntil([&] { return ended; }, 1min)) << "shut down: " << shutDown;
    }

    // A new start makes calls wait for it again, and answers them.
    scenario.write(Json::object());
    startCore();
    EXPECT_FALSE(service->isCoreGone());
    EXPECT_TRUE(await(service->forceGc()));
}

TEST_F(CoreServiceTest, ShutdownBeforeAnyStartDoesNothing) {
    EXPECT_FALSE(await(service->shutdown(false)));
}

TEST_F(CoreServiceTest, ShutdownRaisesNoCrashAndSettlesEveryWaitingCall) {
    startCore();
    scenario.fault("getMemory", {{"kind", "noReply"}});
    bool settled = false;
    std::optional<ActionResult> result{ActionResult{}};
    // Coroutine lambdas are named, so that their captures outlive the suspended calls.
    auto body = [&]() -> QCoro::Task<void> {
        auto call = service->invoke(ActionMethod::getMemory, nullptr, kAnHour, CoreReplyKind::any);
        result = co_await std::move(call);
        settled = true;
    };
    auto waiting = body();
    // The core reads its commands in order: once a later one is answered, the first is waiting for good.
    ASSERT_TRUE(call(ActionMethod::getIsInit));
    EXPECT_FALSE(settled);
    EXPECT_TRUE(await(service->shutdown(true)));
    EXPECT_TRUE(spinUntil([&] { return settled; }, 1min));
    EXPECT_FALSE(result);
    EXPECT_FALSE(service->isConnected());
    EXPECT_EQ(socketDoneCount(), 0);
    EXPECT_TRUE(spinUntil([&] { return service->livingProcessCount() == 0; }));
}

TEST_F(CoreServiceTest, ACoreIgnoringSigtermIsKilledAfterTheGrace) {
    scenario.set("ignoreSigterm", true);
    startCore();
    EXPECT_TRUE(await(service->shutdown(false)));
    EXPECT_EQ(service->livingProcessCount(), 1) << "still inside the grace period";
    EXPECT_TRUE(spinUntil([&] { return service->livingProcessCount() == 0; }, 1min));
}

// ---- Replies -------------------------------------------------------------------------------------------

TEST_F(CoreServiceTest, RepliesAreMatchedByIdentifierInAnyOrder) {
    startCore();
    scenario.fault("getMemory", {{"kind", "late"}, {"ms", 300}});
    std::optional<ActionResult> memory;
    std::optional<ActionResult> init;
    QStringList order;
    auto slowBody = [&]() -> QCoro::Task<void> {
        auto call = service->invoke(ActionMethod::getMemory, nullptr, {}, CoreReplyKind::text);
        memory = co_await std::move(call);
        order << "getMemory";
    };
    auto fastBody = [&]() -> QCoro::Task<void> {
        auto call = service->invoke(ActionMethod::getIsInit, nullptr, {}, CoreReplyKind::boolean);
        init = co_await std::move(call);
        order << "getIsInit";
    };
    auto slow = slowBody();
    auto fast = fastBody();
    EXPECT_TRUE(spinUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (QStringList{"getIsInit", "getMemory"}));
    ASSERT_TRUE(memory && init);
    EXPECT_GT(memory->data.get<std::string>().size(), 0u);
    EXPECT_EQ(init->data, Json(false));
    // An answered call holds no slot: thousands answered in a row (a latency test) keep nothing.
    EXPECT_EQ(service->pendingCallCount(), 0);
}

struct FaultCase {
    const char* name;
    const char* kind;
    bool answered;     // the call yields the reply's value
    bool reportsError; // a line was dropped and reported
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class CoreServiceFaultTest : public CoreServiceTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(CoreServiceFaultTest, HandlesTheFault) {
    const FaultCase& c = GetParam();
    startCore();
    LogCapture log;
    scenario.fault("getMemory", {{"kind", c.kind}});
    const auto reply = call(ActionMethod::getMemory, nullptr, kAnHour, CoreReplyKind::text);
    EXPECT_EQ(reply.has_value(), c.answered);
    if (reply) {
        EXPECT_EQ(reply->code, ResultType::success);
        EXPECT_GT(std::stoll(reply->data.get<std::string>()), 0);
    }
    // The connection stays open after every one of them; once the next call is answered, every line the
    // core sent before has been read.
    scenario.write(Json::object());
    EXPECT_TRUE(call(ActionMethod::getIsInit, nullptr, kAnHour));
    EXPECT_EQ(log.contains("core line"), c.reportsError) << log.dump().toStdString();
    EXPECT_EQ(socketDoneCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, CoreServiceFaultTest,
                         ::testing::Values(FaultCase{"duplicate", "duplicate", true, false},
                                           FaultCase{"malformed", "malformed", true, true},
                                           FaultCase{"invalidUtf8", "invalidUtf8", true, true},
                                           FaultCase{"longLine", "longLine", true, false},
                                           FaultCase{"crlf", "crlf", true, false},
                                           FaultCase{"cr", "cr", true, false},
                                           FaultCase{"chunked", "chunked", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// How a call ends, by what the core sends back for it.
enum class CallEnd { answered, unanswered, wrongReply };

struct ReplyCase {
    const char* name;
    Json fault;                      // what the stand-in does with the command; null: answers it as it should
    std::chrono::milliseconds limit; // the call's time limit
    CallEnd end;
    bool atOnce; // ends by what came for it, given an hour (else at its limit, by the limit)
    bool logged; // the line is reported as one the program cannot use
};

void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.name;
}

class CoreReplyMatchingTest : public CoreServiceTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(CoreReplyMatchingTest, SettlesTheCallAsTheReplyDeserves) {
    const ReplyCase& c = GetParam();
    // A clean-up grace long enough to be seen: a call the time-out ended keeps its slot through it.
    service.reset();
    auto options = fastOptions(socketPath());
    options.cleanupGrace = 1s;
    makeService(options);
    startCore();
    LogCapture log;
    if (!c.fault.is_null())
        scenario.fault("getMemory", c.fault);

    // Shared with the call, which a failed check below leaves waiting until the transport goes.
    struct Outcome {
        std::optional<ActionResult> reply;
        std::optional<std::string> failure;
        std::optional<ActionMethod> failedMethod;
    };
    const auto outcome = std::make_shared<Outcome>();
    auto calling = [](CoreService& core, std::chrono::milliseconds limit,
                      std::shared_ptr<Outcome> into) -> QCoro::Task<void> {
        try {
            into->reply = co_await core.invoke(ActionMethod::getMemory, nullptr, limit, CoreReplyKind::text);
        } catch (const CoreWrongReplyError& error) {
            into->failure = error.what();
            into->failedMethod = error.method();
        }
    };
    ASSERT_TRUE(finishes(calling(*service, c.limit, outcome))) << "the call waited for its limit";
    const bool slotKept = service->pendingCallCount() == 1;
    const std::optional<ActionResult>& reply = outcome->reply;
    const std::optional<std::string>& failure = outcome->failure;
    if (failure) {
        EXPECT_EQ(outcome->failedMethod, std::optional<ActionMethod>(ActionMethod::getMemory));
    }

    switch (c.end) {
    case CallEnd::answered:
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->code, ResultType::success);
        EXPECT_GT(std::stoll(reply->data.get<std::string>()), 0) << "the first, real reply counts";
        EXPECT_FALSE(failure);
        break;
    case CallEnd::unanswered:
        EXPECT_FALSE(reply);
        EXPECT_FALSE(failure);
        break;
    case CallEnd::wrongReply:
        EXPECT_FALSE(reply);
        EXPECT_EQ(failure,
                  std::optional<std::string>("the core answered getMemory with a number where a string "
                                             "was expected"));
        break;
    }
    // Ended by its time-out exactly when it was meant to: the slot stays for the clean-up only then.
    EXPECT_EQ(slotKept, !c.atOnce);

    // Whatever else comes for the call (the second of two replies, the late one) changes nothing, the slot
    // is forgotten after the clean-up, and the connection goes on. The core's lines come in the order it
    // wrote them: once the next call is answered, whatever it sent for this one has been read.
    EXPECT_TRUE(spinUntil([&] { return service->pendingCallCount() == 0; }, 30s));
    scenario.write(Json::object());
    EXPECT_TRUE(call(ActionMethod::getIsInit, nullptr, kAnHour, CoreReplyKind::boolean));
    EXPECT_EQ(log.count("core line"), c.logged ? 1 : 0) << log.dump().toStdString();
    if (c.end == CallEnd::wrongReply) {
        EXPECT_EQ(log.count("core line ===> the core answered getMemory with a number where a string was "
                            "expected",
                            LogLevel::warning),
                  1);
    }
    EXPECT_EQ(socketDoneCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, CoreReplyMatchingTest,
    ::testing::Values(
        ReplyCase{"rightKind", nullptr, kAnHour, CallEnd::answered, true, false},
        ReplyCase{"withoutCode", {{"kind", "noCode"}}, kAnHour, CallEnd::answered, true, false},
        ReplyCase{"noReply", {{"kind", "noReply"}}, 150ms, CallEnd::unanswered, false, false},
        ReplyCase{"wrongKind", {{"kind", "wrongType"}}, kAnHour, CallEnd::wrongReply, true, true},
        ReplyCase{"unknownId", {{"kind", "strangerId"}}, 150ms, CallEnd::unanswered, false, false},
        ReplyCase{"duplicate", {{"kind", "duplicate"}}, kAnHour, CallEnd::answered, true, false},
        ReplyCase{"duplicateOfWrongKind",
                  {{"kind", "duplicate"}, {"data", 42}},
                  kAnHour,
                  CallEnd::answered,
                  true,
                  false},
        ReplyCase{"lateReply", {{"kind", "late"}, {"ms", 250}}, 150ms, CallEnd::unanswered, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoreServiceTest, AnErrorCodeReachesTheCaller) {
    startCore();
    scenario.fault("getConfig", {{"kind", "errorCode"}});
    const auto reply = call(ActionMethod::getConfig, "/nowhere.yaml");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->code, ResultType::error);
    EXPECT_EQ(reply->data, Json("fake core error for getConfig"));
}

TEST_F(CoreServiceTest, DropsLinesThatAreNoRepliesOrEvents) {
    startCore();
    LogCapture log;
    const std::vector<std::string> lines{
        R"({})",
        R"([1,2])",
        R"({"method":"noSuchMethod","data":null,"id":""})",
        R"({"method":"getMemory","data":"1","code":1})",
        R"({"method":"getMemory","data":"7"})",
        R"({"method":"message","data":{"type":"noSuchType","data":"x"},"id":""})",
        R"({"method":"message","data":"not an object","id":""})",
        R"(  {"method":"message","data":{"type":"crash","data":"boom"},"id":""}  )",
    };
    scenario.fault("getMemory", {{"kind", "rawBefore"}, {"lines", lines}});
    const auto reply = call(ActionMethod::getMemory, nullptr, 1000ms, CoreReplyKind::text);
    ASSERT_TRUE(reply);
    EXPECT_NE(reply->data, Json("7")) << "a reply without id answers nothing";
    EXPECT_TRUE(spinUntil([&] { return !events.isEmpty(); }));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0], (CoreEvent{CoreEventType::crash, "boom"}));
    EXPECT_EQ(log.count("core line"), 6) << log.dump().toStdString();
}

TEST_F(CoreServiceTest, DeliversEventsInTheirOrder) {
    Json list = Json::array();
    for (int i = 0; i < 20; ++i)
        list.push_back(
            {{"type", "log"}, {"data", {{"LogLevel", "info"}, {"Payload", "line " + std::to_string(i)}}}});
    scenario.set("events", list);
    startCore();
    EXPECT_TRUE(spinUntil([&] { return events.size() == 20; }));
    for (int i = 0; i < events.size(); ++i)
        EXPECT_EQ(events[i].data["Payload"], "line " + std::to_string(i));
}

TEST_F(CoreServiceTest, DestroyDeletesTheSocketFile) {
    startCore();
    const QString path = service->socketPath();
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(await(service->destroy()));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(spinUntil([&] { return service->livingProcessCount() == 0; }));
}

// ---- Lifetime -------------------------------------------------------------------------------------------

// A command waits for the core's connection; the transport goes meanwhile. When the wait's limit runs out,
// the command must end without touching the transport.
TEST_F(CoreServiceTest, ACommandWaitingForTheConnectionEndsQuietlyWhenTheServiceGoes) {
    CoreServiceOptions options = fastOptions(socketPath());
    options.commands.connectWait = 30ms;
    service.reset();
    makeService(std::move(options));
    QCoro::Task<QString> asking = service->getTraffic(false);
    service.reset();
    EXPECT_THROW(await(std::move(asking)), OwnerGone);
}

} // namespace
} // namespace velyn::test
