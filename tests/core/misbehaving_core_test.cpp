// The transport against a stand-in core that misbehaves around every reply, drawn from a seed: stray and
// malformed lines, late and repeated replies, and now and then a reply of the wrong kind.

#include "core_test_support.h"

#include "core/core_line_reader.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>

#include <algorithm>
#include <vector>

namespace velyn::test {
namespace {

using namespace std::chrono_literals;

Json misbehaviour(int seed, int lateMs) {
    return Json{{"seed", seed}, {"lateMs", lateMs}};
}

// Everything the stand-in writes back for a fixed run of commands, line by line and sorted (late replies
// come out of order).
QByteArrayList transcript(int seed) {
    QTemporaryDir dir;
    ScenarioFile scenario;
    constexpr int kLateMs = 40;
    scenario.set("misbehave", misbehaviour(seed, kLateMs));
    QLocalServer server;
    EXPECT_TRUE(server.listen(dir.filePath(QStringLiteral("core.sock"))));
    QProcess core;
    core.start(QString::fromUtf8(fakeCorePath()), {server.fullServerName()});
    EXPECT_TRUE(spinUntil([&] { return server.hasPendingConnections(); }));
    QLocalSocket* socket = server.nextPendingConnection();
    if (!socket)
        return {};

    // Commands whose answers depend on nothing but the commands before them.
    const std::vector<std::string> methods{"getIsInit", "forceGc", "getProxies", "getTraffic"};
    constexpr int commands = 40;
    for (int i = 0; i < commands; ++i) {
        const Json command{{"method", methods[static_cast<std::size_t>(i) % methods.size()]},
                           {"data", i % 4 == 3 ? Json(false) : Json()},
                           {"id", "call#" + std::to_string(i)}};
        socket->write(QByteArray::fromStdString(command.dump()) + '\n');
    }
    socket->flush();

    QByteArray received;
    auto answered = [&] {
        received += socket->readAll();
        for (int i = 0; i < commands; ++i)
            if (!received.contains("\"id\":\"call#" + QByteArray::number(i) + "\""))
                return false;
        return true;
    };
    EXPECT_TRUE(spinUntil(answered, 1min)) << "a command got no reply at all";
    // What is written after the last reply (its stray lines, the late replies of others) comes before the
    // reply of a closing command held back longer than any of them: the stand-in's timers fire in the order
    // of their deadlines.
    scenario.fault("getMemory", Json{{"kind", "late"}, {"ms", 3 * kLateMs}});
    socket->write(QByteArray::fromStdString(
                      Json{{"method", "getMemory"}, {"data", nullptr}, {"id", "closing"}}.dump()) +
                  '\n');
    socket->flush();
    const QByteArray closing = "\"id\":\"closing\"";
    EXPECT_TRUE(spinUntil(
        [&] {
            received += socket->readAll();
            return received.contains(closing);
        },
        1min))
        << "the closing command got no reply";
    core.kill();
    core.waitForFinished();

    QByteArrayList lines = received.split('\n');
    lines.removeIf([&](const QByteArray& line) { return line.contains(closing); });
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(MisbehavingCore, TheSameSeedMisbehavesTheSameWay) {
    const QByteArrayList first = transcript(7);
    ASSERT_GT(first.size(), 40);
    EXPECT_EQ(transcript(7), first);
    EXPECT_NE(transcript(8), first);
    // It did misbehave: stray lines, oversized ones and lines that are not UTF-8 are among them.
    EXPECT_TRUE(std::any_of(first.begin(), first.end(),
                            [](const QByteArray& line) { return line.contains("stray#"); }));
    EXPECT_TRUE(
        std::any_of(first.begin(), first.end(), [](const QByteArray& line) { return line.size() > 60000; }));
    EXPECT_TRUE(std::any_of(first.begin(), first.end(),
                            [](const QByteArray& line) { return !CoreLineReader::decode(line).wellFormed; }));
}

// What one call ended with.
struct CallRecord {
    ActionMethod method;
    std::optional<ActionResult> reply;
    bool wrongReply = false;
};

class MisbehavingCoreTransport : public CoreServiceFixture, public ::testing::WithParamInterface<int> {};

TEST_P(MisbehavingCoreTransport, EveryCallEndsWithAReplyOfItsKindNoneOrTheError) {
    // Late replies come up to twice the limit late: some calls end on their reply, some at their limit.
    constexpr auto limit = 1000ms;
    scenario.set("misbehave", misbehaviour(GetParam(), 2000));
    scenario.set("events", Json::array({Json{{"type", "loaded"}, {"data", "first"}},
                                        Json{{"type", "loaded"}, {"data", "second"}}}));
    await(service->start());
    LogCapture log;

    const std::vector<std::pair<ActionMethod, CoreReplyKind>> commands{
        {ActionMethod::getIsInit, CoreReplyKind::boolean}, {ActionMethod::forceGc, CoreReplyKind::boolean},
        {ActionMethod::getMemory, CoreReplyKind::text},    {ActionMethod::getTraffic, CoreReplyKind::text},
        {ActionMethod::getProxies, CoreReplyKind::object},
    };
    // All in flight together, as the program's own calls are.
    std::vector<CallRecord> records(60);
    std::vector<QCoro::Task<void>> running;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto [method, kind] = commands[i % commands.size()];
        auto one = [](CoreService& service, CallRecord& record, ActionMethod method, CoreReplyKind kind,
                      std::chrono::milliseconds limit) -> QCoro::Task<void> {
            record.method = method;
            try {
                auto calling = service.invoke(method, nullptr, limit, kind);
                record.reply = co_await std::move(calling);
            } catch (const CoreWrongReplyError&) {
                record.wrongReply = true;
            }
        };
        running.push_back(one(*service, records[i], method, kind, limit));
    }
    // Every call ends: on its reply, on the wrong reply or at its limit. (That a wrong reply ends a call at
    // once, and a missing one at its limit, the reply table of the transport's own tests shows.)
    for (QCoro::Task<void>& task : running)
        ASSERT_TRUE(finishes(std::move(task)));

    int answered = 0;
    int unanswered = 0;
    int wrong = 0;
    for (const CallRecord& record : records) {
        const std::string name(enumName(record.method));
        if (record.wrongReply) {
            ++wrong;
        } else if (record.reply) {
            ++answered;
            const CoreReplyKind kind = std::find_if(commands.begin(), commands.end(), [&](const auto& c) {
                                           return c.first == record.method;
                                       })->second;
            EXPECT_TRUE(matchesReplyKind(record.reply->data, kind))
                << name << ": " << record.reply->data.dump();
        } else {
            ++unanswered;
        }
    }
    EXPECT_GT(answered, 0);
    EXPECT_GT(wrong, 0) << "the seed drew no wrong reply; its calls prove nothing";
    EXPECT_EQ(log.count("the core answered"), wrong) << "each wrong reply is reported once";
    EXPECT_GT(log.count("core line"), wrong) << "the stray lines are reported too";

    // Events still reach the sink, in order, and nothing ended the connection.
    ASSERT_TRUE(spinUntil([&] { return events.size() >= 2; }));
    EXPECT_EQ(events[0], (CoreEvent{CoreEventType::loaded, "first"}));
    EXPECT_EQ(events[1], (CoreEvent{CoreEventType::loaded, "second"}));
    EXPECT_EQ(socketDoneCount(), 0);
    EXPECT_TRUE(service->isConnected());
    EXPECT_TRUE(spinUntil([&] { return service->pendingCallCount() == 0; }, 1min));
}

INSTANTIATE_TEST_SUITE_P(Seeds, MisbehavingCoreTransport, ::testing::Values(1, 2, 3, 42, 1234));

} // namespace
} // namespace velyn::test
