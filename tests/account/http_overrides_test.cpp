#include "account/http_client.h"
#include "account/http_overrides.h"
#include "fake_backend.h"
#include "support/async.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

using test::FakeBackend;

class ProxyRuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Evaluated when a proxy is looked up, not here, so a test may change the fields between
        // two requests.
        VelynHttpOverrides::install([this] {
            if (failure)
                throw std::runtime_error(failure->toStdString());
            return state;
        });
    }
    // The callback holds this fixture's pointer and must be gone before the fixture is destroyed.
    void TearDown() override { VelynHttpOverrides::uninstall(); }

    HttpResponse get(const QString& address) {
        const auto client = HttpClient::create();
        return test::await(client->fetch(client->newRequest("GET", address)));
    }

    ProxyRouteState state;
    std::optional<QString> failure;
};

TEST_F(ProxyRuleTest, DirectivesFollowTheRunningStateAndTheMixedPort) {
    state = {7890, true};
    EXPECT_EQ(VelynHttpOverrides::handleFindProxy(QUrl("https://api.example.com/x?token=1")),
              "PROXY localhost:7890");
    // Loopback by name takes the proxy, by address it does not; the request tests below rely on
    // this difference.
    EXPECT_EQ(VelynHttpOverrides::handleFindProxy(QUrl("http://localhost:9000/")), "PROXY localhost:7890");
    EXPECT_EQ(VelynHttpOverrides::handleFindProxy(QUrl("http://127.0.0.1:9000/")), "DIRECT");
    // The port is still 7890: the running flag alone decides for a direct route.
    state.isStart = false;
    EXPECT_EQ(VelynHttpOverrides::handleFindProxy(QUrl("https://api.example.com/")), "DIRECT");

    const auto proxies = VelynHttpOverrides::proxiesFor("PROXY localhost:7890");
    ASSERT_EQ(proxies.size(), 1);
    EXPECT_EQ(proxies[0].type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(proxies[0].hostName(), "localhost");
    EXPECT_EQ(proxies[0].port(), 7890);
    EXPECT_EQ(VelynHttpOverrides::proxiesFor("DIRECT").at(0).type(), QNetworkProxy::NoProxy);
}

TEST_F(ProxyRuleTest, TheLogNamesTheOriginOnlyAndLoopbackByAddressIsNotLogged) {
    test::AccountLogCapture log;
    state = {7890, true};
    VelynHttpOverrides::handleFindProxy(QUrl("https://sub.example.com:8443/s/secret-token?key=abc"));
    VelynHttpOverrides::handleFindProxy(QUrl("http://127.0.0.1:9/x"));
    EXPECT_TRUE(log.contains("find https://sub.example.com:8443 proxy:true"));
    EXPECT_FALSE(log.contains("secret-token"));
    EXPECT_FALSE(log.contains("key=abc"));
    EXPECT_FALSE(log.contains("127.0.0.1:9"));
}

TEST_F(ProxyRuleTest, RequestsGoThroughTheCoreWhileItRunsAndDirectOtherwise) {
    FakeBackend target;
    FakeBackend core; // answers whatever it is asked as a proxy
    const QString address = QStringLiteral("http://localhost:%1/ip/1/").arg(target.port());

    state = {core.port(), true};
    EXPECT_EQ(get(address).status, 200);
    EXPECT_EQ(core.requests().size(), 1u);
    // A plain HTTP proxy is sent the whole URL as request target, not just `/ip/1/`, which shows
    // that the client spoke to it as a proxy.
    EXPECT_EQ(core.requests().at(0)["target"], address.toStdString());
    EXPECT_TRUE(target.requests().empty());

    // The loopback address itself never takes the proxy.
    EXPECT_EQ(get(QStringLiteral("http://127.0.0.1:%1/ip/1/").arg(target.port())).status, 200);
    EXPECT_EQ(target.requests().size(), 1u);

    state.isStart = false;
    EXPECT_EQ(get(address).status, 200);
    // The second direct request raises the target from 1 to 2, while the core stays at its single
    // one.
    EXPECT_EQ(target.requests().size(), 2u);
    EXPECT_EQ(core.requests().size(), 1u);
}

TEST_F(ProxyRuleTest, AnUnreadableStateFailsTheRequest) {
    FakeBackend target;
    failure = QStringLiteral("controller not attached");
    const auto client = HttpClient::create();
    try {
        test::await(client->fetch(
            client->newRequest("GET", QStringLiteral("http://localhost:%1/ip/1/").arg(target.port()))));
        FAIL() << "the request went through";
    } catch (const HttpException& error) {
        // What the callback throws reaches the caller as an HttpException that keeps the original
        // text.
        EXPECT_EQ(error.kind(), HttpFailureKind::unknown);
        EXPECT_TRUE(error.text().contains("controller not attached")) << error.text().toStdString();
    }
    // A failed lookup must not fall back to a direct connection, which would have reached the
    // target.
    EXPECT_TRUE(target.requests().empty());
}

} // namespace
} // namespace velyn
