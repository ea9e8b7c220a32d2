// The stand-in core's record of what it runs, which the end-to-end scripts read in place of what the
// program wrote: what a configuration and its updates set, the node choices it accepted (not one answered
// with an error), and the latency tests each node received; and the scenario keys with which a script
// tries its checks on a broken run or feeds the program's log.

#include "core_test_support.h"

#include <QDir>

namespace velyn::test {
namespace {

class StandInStateTest : public CoreServiceFixture {
protected:
    void send(ActionMethod method, const Json& params) {
        await(service->invoke(method, params.is_string() ? params : Json(params.dump()), std::nullopt,
                              CoreReplyKind::any));
    }

    Json state() const {
        QFile file(statePath());
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        return Json::parse(file.readAll().toStdString());
    }

    QString statePath() const { return m_dir.filePath(QStringLiteral("state.json")); }
};

TEST_F(StandInStateTest, RecordsTheConfigurationItAppliedItsChoicesAndItsLatencyTests) {
    scenario.set("state", statePath().toStdString());
    const QString home = m_dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    QFile config(home + QStringLiteral("/config.yaml"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("mixed-port: 0\nmode: rule\nproxies:\n  - {name: a, type: ss}\n  - {name: b, type: ss}\n"
                 "proxy-groups:\n  - {name: Proxy, type: select, proxies: [a, b]}\n"
                 "rules:\n  - DOMAIN-SUFFIX,example.org,DIRECT\n  - MATCH,Proxy\n");
    config.close();

    await(service->start());
    send(ActionMethod::initClash, Json{{"home-dir", home.toStdString()}, {"version", 14}});
    EXPECT_TRUE(state().is_null()) << "a record before anything ran";
    send(ActionMethod::setupConfig, Json{{"selected-map", {{"Proxy", "b"}}}});
    send(ActionMethod::updateConfig, Json{{"mode", "global"}});
    send(ActionMethod::changeProxy, Json{{"group-name", "Proxy"}, {"proxy-name", "a"}});
    // Refused, or dropped with an answer that says it went well: the record keeps what runs.
    scenario.fault("changeProxy", {{"kind", "errorCode"}});
    send(ActionMethod::changeProxy, Json{{"group-name", "Proxy"}, {"proxy-name", "b"}});
    scenario.fault("updateConfig", {{"kind", "ignored"}});
    send(ActionMethod::updateConfig, Json{{"mode", "direct"}});
    for (const char* node : {"a", "b", "a"})
        send(ActionMethod::asyncTestDelay, Json{{"proxy-name", node}, {"test-url", "http://127.0.0.1:9/"}});

    const Json expected = Json::parse(R"({
        "setups": 1, "updates": 1,
        "applied": {"mixed-port": 0, "mode": "global", "log-level": "info",
                    "rules": ["DOMAIN-SUFFIX,example.org,DIRECT", "MATCH,Proxy"],
                    "groups": {"Proxy": ["a", "b"]}, "selected": {"Proxy": "a"}},
        "tested": {"a": 2, "b": 1}})");
    EXPECT_EQ(state().dump(), expected.dump());
}

TEST_F(StandInStateTest, ALostLatencyTestIsNeitherAnsweredNorCounted) {
    scenario.set("state", statePath().toStdString());
    scenario.set("lostNodes", Json::array({"b"}));
    await(service->start());
    const auto test = [](const char* node) {
        return QByteArray::fromStdString(
            Json{{"id", std::string("t-") + node},
                 {"method", "asyncTestDelay"},
                 {"data", Json{{"proxy-name", node}, {"test-url", "http://127.0.0.1:9/"}}.dump()}}
                .dump());
    };
    // Written without waiting for an answer; the stand-in handles lines in order, so once the test of
    // "a" is answered the one of "b" has been read.
    await(service->sendMessage(test("b"), std::chrono::seconds(5)));
    send(ActionMethod::asyncTestDelay, Json{{"proxy-name", "a"}, {"test-url", "http://127.0.0.1:9/"}});

    EXPECT_EQ(state()["tested"].dump(), Json({{"a", 1}}).dump());
    EXPECT_FALSE(events.contains(CoreEvent{CoreEventType::crash, "socket done"}));
}

TEST_F(StandInStateTest, LogsItsScenarioLinesEachTimeLoggingIsSwitchedOn) {
    scenario.set("logLines", Json::array({"first line", "second line"}));
    await(service->start());
    const auto logged = [this] {
        QStringList payloads;
        for (const CoreEvent& event : events)
            if (event.type == CoreEventType::log)
                payloads << QString::fromStdString(event.data.value("Payload", ""));
        return payloads;
    };
    send(ActionMethod::startLog, Json(""));
    send(ActionMethod::startLog, Json("")); // already on: nothing again
    send(ActionMethod::stopLog, Json(""));
    send(ActionMethod::startLog, Json(""));
    const QStringList expected{"first line", "second line", "first line", "second line"};
    EXPECT_TRUE(spinUntil([&] { return logged().size() >= expected.size(); }));
    EXPECT_EQ(logged().join(u'|').toStdString(), expected.join(u'|').toStdString());
}

} // namespace
} // namespace velyn::test
