// The stand-in core's record of what it runs, which the end-to-end scripts read in place of what the
// program wrote: what a configuration and its updates set, the node choices it accepted (not one answered
// with an error), and the latency tests each node received.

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

} // namespace
} // namespace velyn::test
