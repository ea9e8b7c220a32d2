/*
 * Runs Proxy against a fake machine that keeps its state as JSON and records the tool calls made
 * on it. Each switch is a walk: it lists the network services, then gives the enabled ones their
 * commands, one service after another. The tests look at both ends, the recorded calls grouped by
 * service and the settings the machine ends up with. Later tests overlap switches, break single
 * commands through the "faults" entry of the state, and destroy the Proxy in the middle of a
 * switch.
 */
#include "desktop/system_proxy.h"

#include "fake_mac.h"
#include "log_capture.h"
#include "qt_print.h"
#include "support/async.h"

#include <gtest/gtest.h>

#include <QSet>

#include <memory>
#include <string_view>

using velyn::Json;
using velyn::proxy::Proxy;
using velyn::test::await;
using velyn::test::FakeMac;
using velyn::test::kHangLimit;
using velyn::test::QtMessageCapture;

namespace {

// Spaces, an apostrophe and double quotes in one name, which has to reach the tool as a single
// unchanged argument.
const QString kQuoted = QStringLiteral("Ann's \"Home\" LAN");

// Four services with one disabled, so a full walk handles three. The quoted name comes last, which
// lets the fault tests tell from its settings whether a walk got to the end.
Json proxyMachine() {
    return {
        {"services",
         {{{"name", "Wi-Fi"}, {"device", "en0"}, {"enabled", true}},
          {{"name", "Bluetooth PAN"}, {"device", "en6"}, {"enabled", false}},
          {{"name", "Thunderbolt Bridge"}, {"device", "bridge0"}, {"enabled", true}},
          {{"name", kQuoted.toStdString()}, {"device", "en7"}, {"enabled", true}}}},
        {"defaultInterface", "en0"},
    };
}

// Kept in listing order, because the tests compare it index by index with the groups of a walk.
const QStringList kEnabled{QStringLiteral("Wi-Fi"), QStringLiteral("Thunderbolt Bridge"), kQuoted};

// The calls of one walk grouped by service, in the order the services were handled; within a service the
// commands run at once, so their order is free.
QList<QPair<QString, QSet<QStringList>>> byService(const QList<QStringList>& calls) {
    QList<QPair<QString, QSet<QStringList>>> groups;
    for (const QStringList& call : calls) {
        // The listing names no service and belongs to no group. value() gives an empty string for
        // a call that is too short, where an index would be out of range.
        if (call.value(1) == QLatin1String("-listallnetworkservices"))
            continue;
        const QString service = call.value(2);
        // A group starts when the service differs from the previous call's, even if it was seen
        // before. Calls for Wi-Fi, Thunderbolt Bridge and Wi-Fi again give three groups, so
        // commands of two services running mixed together break the group count.
        if (groups.isEmpty() || groups.last().first != service)
            groups.append({service, {}});
        // The tool's name is dropped. A set keeps equal commands once, so a command sent twice is
        // not visible here and needs a count of the calls.
        groups.last().second.insert(call.mid(1));
    }
    return groups;
}

QSet<QStringList> toSet(const QList<QStringList>& list) {
    return QSet<QStringList>(list.begin(), list.end());
}

void expectProxiesOn(const Json& state, const QStringList& services, int port, const Json& bypass) {
    for (const QString& service : services) {
        const Json& entry = state["proxies"][service.toStdString()];
        for (const char* kind : {"web", "secureweb", "socks"}) {
            EXPECT_TRUE(entry[kind]["enabled"].get<bool>()) << service.toStdString() << " " << kind;
            EXPECT_EQ(entry[kind]["server"], "127.0.0.1");
            EXPECT_EQ(entry[kind]["port"], port);
        }
        EXPECT_EQ(entry["bypass"], bypass) << service.toStdString();
    }
}

// A machine without a "proxies" entry has had nothing set and counts as off. Otherwise the
// services are taken from the state itself and not from kEnabled, so one that was changed by
// mistake is checked as well.
void expectAllOff(const Json& state) {
    if (!state.contains("proxies"))
        return;
    for (const auto& [service, entry] : state["proxies"].items()) {
        for (const char* kind : {"web", "secureweb", "socks"}) {
            EXPECT_FALSE(entry[kind]["enabled"].get<bool>()) << service << " " << kind;
        }
        EXPECT_FALSE(entry["auto"].get<bool>()) << service;
        EXPECT_TRUE(entry["bypass"].empty()) << service;
    }
}

} // namespace

TEST(NetworkServiceList, KeepsEnabledServicesExactlyAndInOrder) {
    // The sample has a heading, a disabled service marked by an asterisk, an empty line, a name
    // with slashes and a name with spaces around it. Those outer spaces belong to the name:
    // trimming them would give a service the tool does not know.
    const QString output = QStringLiteral("An asterisk (*) denotes that a network service is disabled.\n"
                                          "Wi-Fi\n*Bluetooth PAN\nThunderbolt Bridge\n\n"
                                          "USB 10/100/1000 LAN\n  Ann's \"Home\" LAN \n");
    EXPECT_EQ(velyn::proxy::parseNetworkServices(output),
              (QStringList{QStringLiteral("Wi-Fi"), QStringLiteral("Thunderbolt Bridge"),
                           QStringLiteral("USB 10/100/1000 LAN"), QStringLiteral("  Ann's \"Home\" LAN ")}));
    EXPECT_TRUE(velyn::proxy::parseNetworkServices(QString()).isEmpty());
}

TEST(SystemProxy, OnSetsSevenCommandsForEveryEnabledServiceInServiceOrder) {
    FakeMac mac(proxyMachine());
    Proxy proxy(mac.tools());

    ASSERT_TRUE(await(proxy.startProxy(7890, {QStringLiteral("localhost"), QStringLiteral("*.local")})));

    const auto calls = mac.calls();
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls.first(),
              (QStringList{QStringLiteral("networksetup"), QStringLiteral("-listallnetworkservices")}));
    // One listing and seven commands for each of three services make 22 calls. This count also
    // catches a repeated command, which the sets below would hide.
    EXPECT_EQ(calls.size(), 1 + 7 * 3);
    const auto groups = byService(calls);
    ASSERT_EQ(groups.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString& service = kEnabled[i];
        EXPECT_EQ(groups[i].first, service);
        // The expected commands come from the same function the product offers, so this loop
        // checks order and coverage; the literal list further down pins the arguments themselves.
        EXPECT_EQ(groups[i].second,
                  toSet(velyn::proxy::proxyOnCommands(
                      service, 7890, {QStringLiteral("localhost"), QStringLiteral("*.local")})));
    }
    // The exact argument lists, once, for one service.
    EXPECT_EQ(groups[0].second, (QSet<QStringList>{
                                    {"-setwebproxystate", "Wi-Fi", "on"},
                                    {"-setwebproxy", "Wi-Fi", "127.0.0.1", "7890"},
                                    {"-setsecurewebproxystate", "Wi-Fi", "on"},
                                    {"-setsecurewebproxy", "Wi-Fi", "127.0.0.1", "7890"},
                                    {"-setsocksfirewallproxystate", "Wi-Fi", "on"},
                                    {"-setsocksfirewallproxy", "Wi-Fi", "127.0.0.1", "7890"},
                                    {"-setproxybypassdomains", "Wi-Fi", "localhost,*.local"},
                                }));
    for (const QStringList& call : calls)
        EXPECT_NE(call.value(2), QStringLiteral("Bluetooth PAN"));
    // The two domains travel as one comma-joined argument, so the machine holds a single bypass
    // entry and not two.
    expectProxiesOn(mac.state(), kEnabled, 7890, Json::array({"localhost,*.local"}));
}

TEST(SystemProxy, EmptyBypassListPassesAnEmptyArgument) {
    FakeMac mac(proxyMachine());
    Proxy proxy(mac.tools());
    ASSERT_TRUE(await(proxy.startProxy(7891, {})));
    const auto bypass = mac.callsOf(QStringLiteral("networksetup"), QStringLiteral("-setproxybypassdomains"));
    ASSERT_EQ(bypass.size(), 3);
    for (const QStringList& call : bypass) {
        // Tool, option, service and an empty string: with no domains the last argument is still
        // passed, not left out.
        ASSERT_EQ(call.size(), 4);
        EXPECT_EQ(call[3], QString());
    }
}

TEST(SystemProxy, OffClearsEverythingOnEveryService) {
    FakeMac mac(proxyMachine());
    // The seven commands of a start do not touch the automatic proxy, so it is turned on here by
    // hand to give the stop something to clear.
    mac.changeState([](Json& s) { s["proxies"]["Wi-Fi"] = {{"auto", true}}; });
    Proxy proxy(mac.tools());
    ASSERT_TRUE(await(proxy.startProxy(7890, {QStringLiteral("localhost")})));
    // Without this the groups would begin with those of the start.
    mac.clearCalls();

    ASSERT_TRUE(await(proxy.stopProxy()));

    const auto groups = byService(mac.calls());
    ASSERT_EQ(groups.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString& service = kEnabled[i];
        EXPECT_EQ(groups[i].first, service);
        // Five commands, not seven: a stop turns four switches off and empties the bypass list,
        // but sends no server or port.
        EXPECT_EQ(groups[i].second, (QSet<QStringList>{
                                        {"-setautoproxystate", service, "off"},
                                        {"-setwebproxystate", service, "off"},
                                        {"-setsecurewebproxystate", service, "off"},
                                        {"-setsocksfirewallproxystate", service, "off"},
                                        {"-setproxybypassdomains", service, ""},
                                    }));
    }
    expectAllOff(mac.state());
}

TEST(SystemProxy, OverlappingCallsEndInTheStateOfTheLastOne) {
    FakeMac mac(proxyMachine());
    Proxy proxy(mac.tools());

    // All three switches are started before one is awaited. The first is under way, the stop waits
    // behind it, and the third takes the stop's place.
    auto first = proxy.startProxy(7890, {});
    auto second = proxy.stopProxy();
    auto third = proxy.startProxy(7999, {QStringLiteral("example.org")});
    EXPECT_TRUE(await(std::move(first)));
    // An overtaken call still gives true, although none of its commands ran.
    EXPECT_TRUE(await(std::move(second)));
    EXPECT_TRUE(await(std::move(third)));
    expectProxiesOn(mac.state(), kEnabled, 7999, Json::array({"example.org"}));
    // The stop was overtaken while it waited, so only two walks ran, one after the other.
    EXPECT_EQ(mac.callsOf(QStringLiteral("networksetup"), QStringLiteral("-listallnetworkservices")).size(),
              2);
    // This option belongs to the stop commands alone, so its absence shows that the stop sent
    // nothing.
    EXPECT_TRUE(mac.callsOf(QStringLiteral("networksetup"), QStringLiteral("-setautoproxystate")).isEmpty());

    // With no later call to overtake it, the stop has its effect.
    auto on = proxy.startProxy(7890, {});
    auto off = proxy.stopProxy();
    await(std::move(on));
    await(std::move(off));
    expectAllOff(mac.state());
}

// One broken command and how far the start is expected to get in spite of it.
struct FaultCase {
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // or underscores.
    const char* name;
    // The first words of the call to break. What follows them is left open: the "garble" case
    // names no service, so it can meet the bypass command of whichever service comes first.
    Json command;
    const char* effect;
    bool walkGoesOn; // the later services of the "on" walk are still set
};

class SystemProxyFaults : public ::testing::TestWithParam<FaultCase> {};

// A failed start can leave the machine half set, for example with Wi-Fi on and the last service
// untouched. The test therefore goes on with a stop on the same Proxy, which has to succeed and
// clear what is left.
TEST_P(SystemProxyFaults, AreLoggedAndTheNextOffClearsEverything) {
    const FaultCase& c = GetParam();
    FakeMac mac(proxyMachine());
    mac.changeState([&](Json& s) {
        // The fault strikes once, so the stop afterwards finds working tools.
        s["faults"] = Json::array({{{"command", c.command}, {"effect", c.effect}, {"times", 1}}});
    });
    // Only a hanging tool waits out its limit; every other case runs with the default room, as an
    // instrumented build on a busy machine can take longer than the hang limit to start a tool.
    const bool hangs = std::string_view(c.effect) == "hang";
    Proxy proxy(hangs ? mac.tools(kHangLimit) : mac.tools());
    QtMessageCapture log;

    EXPECT_FALSE(await(proxy.startProxy(7890, {QStringLiteral("localhost")})));
    EXPECT_TRUE(log.contains(QStringLiteral("networksetup")))
        << log.lines().join(QLatin1Char('\n')).toStdString();
    // The last service in the listing has an entry only if the walk reached it.
    const bool lastServiceSet = mac.state()["proxies"].contains(kQuoted.toStdString());
    EXPECT_EQ(lastServiceSet, c.walkGoesOn);

    EXPECT_TRUE(await(proxy.stopProxy()));
    expectAllOff(mac.state());
}

// After a hang or a crash the start gives up on the later services; after "fail", "admin" and
// "garble" it goes on with them and gives false at the end. The "listing" case also uses "fail"
// but expects no further service, since without a listing there is nothing to walk.
INSTANTIATE_TEST_SUITE_P(
    Effects, SystemProxyFaults,
    ::testing::Values(FaultCase{"hang", {"networksetup", "-setsecurewebproxy", "Wi-Fi"}, "hang", false},
                      FaultCase{
                          "crash", {"networksetup", "-setwebproxy", "Thunderbolt Bridge"}, "crash", false},
                      FaultCase{"fail", {"networksetup", "-setsocksfirewallproxy", "Wi-Fi"}, "fail", true},
                      FaultCase{"admin", {"networksetup", "-setwebproxystate", "Wi-Fi"}, "admin", true},
                      FaultCase{"garble", {"networksetup", "-setproxybypassdomains"}, "garble", true},
                      FaultCase{"listing", {"networksetup", "-listallnetworkservices"}, "fail", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SystemProxy, OffGoesOnPastABrokenServiceAndReportsIt) {
    FakeMac mac(proxyMachine());
    // The stop has to wait for the hanging command to run into its limit, so the tools get the
    // hang limit in place of the default one.
    Proxy proxy(mac.tools(kHangLimit));
    ASSERT_TRUE(await(proxy.startProxy(7890, {})));
    mac.changeState([](Json& s) {
        s["faults"] =
            Json::array({{{"command", {"networksetup", "-setwebproxystate", "Wi-Fi"}}, {"effect", "hang"}}});
    });
    QtMessageCapture log;

    // A start gives up after a hang, but a stop carries on, so that one broken service does not
    // leave the others pointing at the proxy. The result is false all the same.
    EXPECT_FALSE(await(proxy.stopProxy()));

    EXPECT_TRUE(log.contains(QStringLiteral("gave no answer")));
    const Json state = mac.state();
    // Wi-Fi is left out because its own switch-off is the command that hangs.
    for (const QString& service : {QStringLiteral("Thunderbolt Bridge"), kQuoted}) {
        EXPECT_FALSE(state["proxies"][service.toStdString()]["web"]["enabled"].get<bool>());
    }
}

TEST(SystemProxy, MissingToolGivesFalse) {
    velyn::MacTools tools;
    // No process can be started from this path. Both directions give false and log the failure;
    // neither throws.
    tools.paths.networksetup = QStringLiteral("/nonexistent/networksetup");
    Proxy proxy(tools);
    QtMessageCapture log;
    EXPECT_FALSE(await(proxy.startProxy(7890, {})));
    EXPECT_FALSE(await(proxy.stopProxy()));
    EXPECT_TRUE(log.contains(QStringLiteral("could not start")));
}

TEST(SystemProxy, ASwitchStillRunningWhenTheProxyGoesEndsWithoutTouchingIt) {
    FakeMac mac(proxyMachine());
    // The failing command is reported with the tool's path, read from the proxy after the command ends.
    mac.changeState([](Json& s) {
        s["faults"] = Json::array(
            {{{"command", {"networksetup", "-setwebproxystate", "Wi-Fi"}}, {"effect", "fail"}, {"times", 1}}});
    });
    // Held by pointer so that the test can destroy it while the task it returned is unfinished.
    auto proxy = std::make_unique<Proxy>(mac.tools());

    auto switching = proxy->startProxy(7890, {});
    // No event loop has run since startProxy was called, so the failing command is still ahead
    // when the proxy goes.
    proxy.reset();

    EXPECT_FALSE(await(std::move(switching)));
}
