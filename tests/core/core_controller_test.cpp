#include "core_test_support.h"

#include "common/detached.h"
#include "core/core_controller.h"
#include "models/values.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

namespace velyn::test {
namespace {

using namespace std::chrono_literals;

// A plain HTTP server on loopback that answers every request with the same short body.
class LoopbackOrigin {
public:
    // Shared by the server and the checks: its 28 bytes are the Content-Length sent and the lower
    // bound for the download counter.
    static constexpr const char* body = "hello through the mixed port";

    LoopbackOrigin() {
        // No port is given, so the system picks a free one; port() tells which.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    socket->write(QByteArray("HTTP/1.1 200 OK\r\nContent-Length: ") +
                                  QByteArray::number(qstrlen(body)) + "\r\nConnection: close\r\n\r\n" + body);
                    // Closes after the pending bytes have been sent, so the body still reaches the
                    // client.
                    socket->disconnectFromHost();
                });
                // An accepted socket is a child of the server and would otherwise stay until the
                // server goes.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
};

// Lets the system choose a port and gives it up again: the probe closes on return, which leaves
// the number for the core to bind.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// The tests lean on details of this text. Proxy lists four members and takes in the provider
// "extra"; Auto picks by delay; and the rule for localhost sends requests to that name through
// Proxy, which shows later in the chains of a finished request.
QByteArray configYaml(quint16 mixedPort) {
    return QByteArray("mixed-port: ") + QByteArray::number(mixedPort) + R"(
mode: rule
log-level: info
proxies:
  - {name: "HK 01", type: ss, server: 192.0.2.1, port: 443, cipher: aes-128-gcm, password: "x"}
  - {name: "HK 02", type: vmess, server: 192.0.2.2, port: 443, uuid: "u"}
  - {name: "香港 03", type: trojan, server: 192.0.2.3, port: 443, password: "y"}
proxy-providers:
  extra: {type: http, url: "http://127.0.0.1/p.yaml", path: ./providers/extra.yaml, interval: 3600}
rule-providers:
  ads: {type: file, behavior: domain, path: ./rules/ads.yaml}
proxy-groups:
  - {name: Proxy, type: select, proxies: [Auto, "HK 01", "HK 02", "香港 03"], use: [extra]}
  - {name: Auto, type: url-test, proxies: ["HK 01", "HK 02", "香港 03"], url: "http://t.test/204", interval: 300}
rules:
  - DOMAIN-SUFFIX,localhost,Proxy
  - MATCH,DIRECT
)";
}

// Returns nothing because ASSERT_TRUE needs a void function. Missing folders are created, and the
// file is closed on return, so another process can read the whole content at once.
void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A file that cannot be opened reads as empty, so recordedLines() gives an empty list while the
// core has recorded nothing.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CoreControllerTest : public CoreServiceFixture {
protected:
    // The assets and the scenario are laid down before the controller exists. The base SetUp()
    // comes first, as the folder, the scenario and the service used here are its work.
    void SetUp() override {
        CoreServiceFixture::SetUp();
        for (const char* name : CoreController::geoDataFiles)
            writeFile(assetsDir() + "/" + name, QByteArray("asset of ") + name);
        // HK 02 has the lowest delay, which makes it the choice of the url-test group: 80 against
        // 120 and 200.
        scenario.set("delays", {{"HK 01", 120}, {"HK 02", 80}, {"香港 03", 200}});
        scenario.set("record", recordPath().toStdString());
        makeController();
    }

    // Builds a controller on the current service. Call it again after the service has been
    // replaced. The callbacks keep copies of their folders and do not reach back into the fixture.
    void makeController() {
        CoreFiles files;
        files.homeDir = [home = homeDir()]() -> QCoro::Task<QString> { co_return home; };
        files.profilePath = [dir = m_dir.filePath("profiles")](QString id) -> QCoro::Task<QString> {
            co_return dir + "/" + id + ".yaml";
        };
        // The first folder does not exist, so each successful init() also proves that the search
        // goes on to the next one.
        files.geoAssetFolders = {m_dir.filePath("no-such-folder"), assetsDir()};
        controller = std::make_unique<CoreController>(*service, files);
    }

    // Connects and sets up the stand-in with the test configuration.
    void setUpCore() {
        EXPECT_EQ(await(controller->preload()), QString());
        EXPECT_TRUE(await(controller->init(14)));
        // The port must be in config.yaml before setupConfig() runs, since that is when the core
        // reads the file. Tests reach the proxy through this member, which stays 0 until here.
        mixedPort = freePort();
        writeFile(homeDir() + "/config.yaml", configYaml(mixedPort));
        SetupParams params;
        params.selectedMap.insert("Proxy", "HK 02");
        params.testUrl = "http://t.test/204";
        EXPECT_EQ(await(controller->setupConfig(params)), QString());
    }

    QString homeDir() const { return m_dir.filePath("home"); }
    QString assetsDir() const { return m_dir.filePath("assets"); }
    QString recordPath() const { return m_dir.filePath("commands.log"); }
    QStringList recordedLines() const {
        return QString::fromUtf8(readFile(recordPath())).split('\n', Qt::SkipEmptyParts);
    }

    std::unique_ptr<CoreController> controller;
    quint16 mixedPort = 0;
};

// ---- Start and files ---------------------------------------------------------------------------------

TEST_F(CoreControllerTest, InitPreparesTheHomeFolderAndTheGeoFilesFirst) {
    EXPECT_EQ(await(controller->preload()), QString());
    EXPECT_TRUE(controller->isCompleted());
    EXPECT_FALSE(await(controller->isInit()));
    // Placed between preload() and init(), when no geo file has been provided yet: init() must
    // leave a file that is already there alone and add just the three missing ones.
    writeFile(homeDir() + "/GEOIP.dat", "kept as it is");
    EXPECT_TRUE(await(controller->init(14)));
    EXPECT_TRUE(await(controller->isInit()));
    EXPECT_EQ(readFile(homeDir() + "/GEOIP.dat"), "kept as it is");
    for (const char* name : {"GEOIP.metadb", "GEOSITE.dat", "ASN.mmdb"})
        EXPECT_EQ(readFile(homeDir() + "/" + name), QByteArray("asset of ") + name);
    const QStringList init = recordedLines().filter("\"initClash\"");
    ASSERT_EQ(init.size(), 1);
    // The data field is itself JSON encoded into a text, hence the escaped quotes in the expected
    // line. The 14 passed to init() arrives as its version.
    EXPECT_TRUE(
        init[0].contains(QStringLiteral(R"("data":"{\"home-dir\":\"%1\",\"version\":14}")").arg(homeDir())))
        << init[0].toStdString();
}

TEST_F(CoreControllerTest, AMissingGeoFileFailsTheInitialisationClearly) {
    QFile::remove(assetsDir() + "/ASN.mmdb");
    EXPECT_EQ(await(controller->preload()), QString());
    try {
        await(controller->init(14));
        FAIL() << "init succeeded";
    } catch (const CoreInitError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains("ASN.mmdb")) << error.what();
    }
    // The geo files are provided in order and before the command is sent. The missing one stops
    // the sequence, so earlier files are in place while the core has received no initClash.
    EXPECT_FALSE(recordedLines().join('\n').contains("initClash")) << "the core is not told to start";
    EXPECT_TRUE(QFile::exists(homeDir() + "/GEOIP.metadb")) << "the files before it were provided";
}

// ---- Configuration ---------------------------------------------------------------------------------

TEST_F(CoreControllerTest, ReadsAndChecksProfiles) {
    EXPECT_EQ(await(controller->preload()), QString());
    writeFile(m_dir.filePath("profiles/123.yaml"), "rules:\n  - MATCH,DIRECT\nmode: rule\nproxies: []\n");
    const Json config = await(controller->getConfig(123));
    std::vector<std::string> keys;
    for (const auto& [key, value] : config.items())
        keys.push_back(key);
    // The file has rules, mode, proxies; the reply brings the keys in alphabetical order.
    EXPECT_EQ(keys, (std::vector<std::string>{"mode", "proxies", "rules"}));
    EXPECT_EQ(config["rules"], Json::array({"MATCH,DIRECT"}));

    EXPECT_EQ(await(controller->validateConfig(m_dir.filePath("profiles/123.yaml"))), QString());
    EXPECT_TRUE(
        await(controller->validateConfig(m_dir.filePath("profiles/none.yaml"))).contains("no such file"));
    // No profile 999 exists. validateConfig() reports a missing file as a text, while getConfig()
    // has no room for one in its result and throws.
    EXPECT_THROW(await(controller->getConfig(999)), std::runtime_error);
}

TEST(CoreRulesKey, MovesRuleToRules) {
    // An existing "rules" keeps its place and takes the value of "rule", so 1 becomes 3. Without
    // it the key is added at the end, as in the second case, and with neither key "rules" is added
    // as null.
    EXPECT_EQ(withRulesKey(Json::parse(R"({"rules":1,"a":2,"rule":3})")).dump(), R"({"rules":3,"a":2})");
    EXPECT_EQ(withRulesKey(Json::parse(R"({"rule":[1],"a":2})")).dump(), R"({"a":2,"rules":[1]})");
    EXPECT_EQ(withRulesKey(Json::parse(R"({"a":2})")).dump(), R"({"a":2,"rules":null})");
}

TEST_F(CoreControllerTest, SetsUpAndSelectsNodes) {
    EXPECT_EQ(await(controller->preload()), QString());
    EXPECT_TRUE(await(controller->init(14)));
    writeFile(homeDir() + "/config.yaml", configYaml(freePort()));
    SetupParams params;
    params.selectedMap.insert("Proxy", "HK 02");
    params.testUrl = "http://t.test/204";
    bool repliedBeforeCallback = false;
    bool called = false;
    QString reply = QStringLiteral("pending");
    // The lambda is held in a variable because a coroutine refers to its captures through the
    // lambda object, which must outlive the co_await.
    auto body = [&]() -> QCoro::Task<void> {
        auto setup = controller->setupConfig(params, [&] {
            called = true;
            // The reply still reads "pending" while the callback runs if setupConfig() calls it
            // before its own result is handed back. The test pins that order: callback first,
            // reply second.
            repliedBeforeCallback = reply != "pending";
        });
        reply = co_await std::move(setup);
    };
    await(body());
    EXPECT_TRUE(called);
    EXPECT_FALSE(repliedBeforeCallback);
    EXPECT_EQ(reply, QString());

    QList<Group> groups =
        await(controller->getProxiesGroups("http://t.test/204", {}, {}, ProxiesSortType::none));
    QStringList names;
    for (const Group& group : groups)
        names << group.name;
    // GLOBAL is not in the configuration; the core adds it after the configured groups.
    EXPECT_EQ(names, (QStringList{"Proxy", "Auto", "GLOBAL"}));
    EXPECT_EQ(groups[0].now, QString("HK 02"));
    // Proxy's own list gives 4, namely Auto and the three nodes, and the provider "extra" gives 3
    // more.
    EXPECT_EQ(groups[0].all.size(), 7) << "three nodes, the url-test group and three provider nodes";
    EXPECT_EQ(groups[1].now, QString("HK 02")) << "the fastest by the scenario's delays";

    EXPECT_EQ(await(controller->changeProxy(ChangeProxyParams{"Proxy", "香港 03"})), QString());
    groups = await(controller->getProxiesGroups("http://t.test/204", {}, {}, ProxiesSortType::none));
    EXPECT_EQ(groups[0].now, QString("香港 03"));
    // A node the group does not have is refused with a message, not with an exception.
    EXPECT_FALSE(await(controller->changeProxy(ChangeProxyParams{"Proxy", "nowhere"})).isEmpty());
    // Written as it is: compact JSON, non-ASCII text unescaped, the record encoded into a text.
    const QRegularExpression line(
        QStringLiteral(R"(^\{"method":"changeProxy","data":"\{\\"group-name\\":\\"Proxy\\",)"
                       R"(\\"proxy-name\\":\\"香港 03\\"\}","id":"changeProxy#[0-9]{16,}[a-z]{8}"\}$)"));
    // Exactly one line may match. The refused change to "nowhere" is recorded too, but the pattern
    // asks for the other node name. The id is the method's name, a number of at least 16 digits
    // and eight letters.
    EXPECT_TRUE(recordedLines().filter(line).size() == 1) << recordedLines().join('\n').toStdString();
}

// ---- Traffic and connections through the mixed port ---------------------------------------------------

TEST_F(CoreControllerTest, TrafficAndConnectionsOfTheMixedPort) {
    setUpCore();
    // The listener has to run before a client can reach the mixed port.
    EXPECT_TRUE(await(controller->startListener()));
    LoopbackOrigin origin;
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", mixedPort));
    // The host is written as localhost, not as an address, so that the configuration's
    // DOMAIN-SUFFIX rule applies and the request goes through Proxy.
    std::unique_ptr<QNetworkReply> reply(
        network.get(QNetworkRequest(QUrl(QStringLiteral("http://localhost:%1/hello").arg(origin.port())))));
    ASSERT_TRUE(spinUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->readAll(), LoopbackOrigin::body);

    const Traffic total = await(controller->getTotalTraffic(false));
    EXPECT_GT(total.up, 0);
    // The response headers count as well, so the total must lie above the 28 bytes of the body.
    EXPECT_GT(total.down, static_cast<qint64>(qstrlen(LoopbackOrigin::body)));
    // getTraffic() gives what has moved since the previous sample. The first one therefore equals
    // the total, and the next, with no transfer between, is zero.
    EXPECT_EQ(await(controller->getTraffic(false)), total) << "the first sample covers everything so far";
    EXPECT_EQ(await(controller->getTraffic(false)), Traffic{});

    // A finished request is reported as an event.
    ASSERT_TRUE(spinUntil([&] {
        return std::any_of(events.begin(), events.end(),
                           [](const CoreEvent& e) { return e.type == CoreEventType::request; });
    }));
    const auto request = std::find_if(events.begin(), events.end(),
                                      [](const CoreEvent& e) { return e.type == CoreEventType::request; });
    const TrackerInfo finished = fromJson<TrackerInfo>(request->data);
    EXPECT_EQ(finished.metadata.host, "localhost");
    // The chain starts at the node and ends at the group: HK 02 was selected in Proxy during the
    // set-up.
    EXPECT_EQ(finished.chains, (QList<QString>{"HK 02", "Proxy"}));

    // An open tunnel is listed and can be closed.
    QTcpSocket tunnel;
    tunnel.connectToHost(QHostAddress::LocalHost, mixedPort);
    ASSERT_TRUE(spinUntil([&] { return tunnel.state() == QAbstractSocket::ConnectedState; }));
    tunnel.write(QStringLiteral("CONNECT 127.0.0.1:%1 HTTP/1.1\r\n\r\n").arg(origin.port()).toLatin1());
    ASSERT_TRUE(spinUntil([&] { return tunnel.bytesAvailable() > 0; }));
    EXPECT_TRUE(tunnel.readAll().startsWith("HTTP/1.1 200"));
    const QList<TrackerInfo> open = await(controller->getConnections());
    // Just the tunnel is listed; the finished request above has left the list.
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0].metadata.destinationPort, QString::number(origin.port()));
    // Nothing is awaited here, so the effect is observed at the client's end of the tunnel, which
    // must be disconnected.
    controller->closeConnection(open[0].id);
    EXPECT_TRUE(spinUntil([&] { return tunnel.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(await(controller->getConnections()).isEmpty());
}

// A list polled again is read only where it changed: the stand-in's made-up connections keep their start,
// and a tenth of them move traffic from one answer to the next.
TEST_F(CoreControllerTest, ConnectionsPolledAgainAreReadOnlyWhereTheyChanged) {
    scenario.set("extraConnections", 1000);
    setUpCore();
    const auto poll = [&] {
        // The counter runs on over the controller's life, so one poll's share is the difference
        // between two readings.
        const qsizetype before = controller->connectionEntriesRead();
        const QList<TrackerInfo> connections = await(controller->getConnections());
        return std::pair(connections, controller->connectionEntriesRead() - before);
    };
    // Nothing is known before the first answer, so each of the 1000 entries is read.
    EXPECT_EQ(poll().second, 1000);
    for (int answer = 1; answer <= 2; ++answer) {
        SCOPED_TRACE(answer);
        const auto [connections, read] = poll();
        EXPECT_EQ(read, 100);
        ASSERT_EQ(connections.size(), 1000);
        // Entry 10 is one of the tenth that moves: 1024 * 11 = 11264 after the first further
        // answer and 1024 * 12 = 12288 after the second. Entry 11 stays at 11264, so a wrongly
        // skipped or mixed-up entry would show.
        EXPECT_EQ(connections[10].upload, 1024 * (10 % 97 + answer)) << "moved";
        EXPECT_EQ(connections[11].upload, 1024 * (11 % 97)) << "taken over";
        EXPECT_EQ(connections[11].metadata.host, QStringLiteral("host-11.example.com"));
    }
}

// Closing every connection while tunnels are open: the tunnels end, and the core has nothing to say on its
// standard error, which the program logs as the core's own lines on the user's log page.
TEST_F(CoreControllerTest, ClosingOpenTunnelsLeavesNothingOnTheCoresErrorOutput) {
    LogCapture log;
    setUpCore();
    EXPECT_TRUE(await(controller->startListener()));
    LoopbackOrigin origin;
    // Sockets cannot be moved or copied, so the list holds pointers to them.
    std::vector<std::unique_ptr<QTcpSocket>> tunnels;
    for (int i = 0; i < 2; ++i) {
        auto tunnel = std::make_unique<QTcpSocket>();
        tunnel->connectToHost(QHostAddress::LocalHost, mixedPort);
        ASSERT_TRUE(spinUntil([&] { return tunnel->state() == QAbstractSocket::ConnectedState; }));
        tunnel->write(QStringLiteral("CONNECT 127.0.0.1:%1 HTTP/1.1\r\n\r\n").arg(origin.port()).toLatin1());
        // Waits for the proxy's answer to CONNECT; the tunnel is then open at the core and counted
        // in its list.
        ASSERT_TRUE(spinUntil([&] { return tunnel->bytesAvailable() > 0; }));
        tunnels.push_back(std::move(tunnel));
    }
    ASSERT_EQ(await(controller->getConnections()).size(), 2);

    // Closes both tunnels with one command. The sockets are checked one by one, since the list
    // could be empty while a client still hangs.
    controller->closeConnections();
    for (const auto& tunnel : tunnels)
        EXPECT_TRUE(spinUntil([&] { return tunnel->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(await(controller->getConnections()).isEmpty());
    // The core's output comes on a pipe of its own, after the reply perhaps: the core is ended, and once
    // it has been reaped every line it wrote has been read.
    EXPECT_TRUE(await(service->shutdown(true)));
    ASSERT_TRUE(spinUntil([&] { return service->livingProcessCount() == 0; }, 30s));
    EXPECT_FALSE(log.contains(QStringLiteral("QIODevice")) || log.contains(QStringLiteral("not open")))
        << qPrintable(log.dump());
}

// Beyond loopback the stand-in answers only the address lookup, and nothing at all when offline.
TEST_F(CoreControllerTest, TheMixedPortAnswersOnlyTheAddressLookupBeyondLoopback) {
    setUpCore();
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", mixedPort));
    const auto get = [&](const char* url) {
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
        EXPECT_TRUE(spinUntil([&] { return reply->isFinished(); })) << url;
        // Status and body are taken out here because the reply is deleted when the lambda returns.
        return std::pair(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll());
    };
    EXPECT_EQ(get("http://example.invalid/").first, 403);
    const auto [status, body] = get("http://ip-api.com/json");
    EXPECT_EQ(status, 200);
    EXPECT_EQ(IpInfo::fromLookup5Json(Json::parse(body.toStdString())).ip, QString("203.0.113.7"));

    // The same lookup that has just brought 200 must now bring 403, the answer for hosts that are
    // not served.
    scenario.set("offline", true);
    await(controller->requestGc()); // the stand-in reads its scenario again at its next command
    EXPECT_EQ(get("http://ip-api.com/json").first, 403);
}

TEST_F(CoreControllerTest, LogEventsFlowWhileTheLogIsOn) {
    setUpCore();
    controller->startLog();
    // startLog() is not awaited. Awaiting a later command makes sure that the core has dealt with
    // it before the set-up that should produce log lines.
    await(controller->requestGc());
    writeFile(homeDir() + "/config.yaml", configYaml(mixedPort));
    EXPECT_EQ(await(controller->setupConfig(SetupParams{})), QString());
    EXPECT_TRUE(spinUntil([&] {
        return std::any_of(events.begin(), events.end(),
                           [](const CoreEvent& e) { return e.type == CoreEventType::log; });
    }));
    controller->stopLog();
    await(controller->requestGc());
    // Cleared after the answer to requestGc(), so that lines written before the log was switched
    // off are already in and go with the rest. What comes afterwards could just be a line of the
    // second set-up.
    events.clear();
    EXPECT_EQ(await(controller->setupConfig(SetupParams{})), QString());
    // Events come on the commands' own connection, in the order written: a log line of the set-up would
    // be in before the answer to a command sent after it.
    await(controller->requestGc());
    EXPECT_TRUE(events.isEmpty());
}

// ---- Providers, delays, memory, settings ----------------------------------------------------------------

TEST_F(CoreControllerTest, ProvidersDelaysMemoryAndSettings) {
    setUpCore();
    const QList<ExternalProvider> providers = await(controller->getExternalProviders());
    // The proxy provider "extra" and the rule provider "ads" share one list, with "extra" first.
    ASSERT_EQ(providers.size(), 2);
    EXPECT_EQ(providers[0].name, "extra");
    ASSERT_TRUE(providers[0].subscriptionInfo);
    // 100 * 1024 * 1024 * 1024 bytes, which needs a 64-bit number. The file provider has no
    // subscription data, so the field stays empty there.
    EXPECT_EQ(providers[0].subscriptionInfo->total, 107374182400LL);
    EXPECT_FALSE(providers[1].subscriptionInfo);
    EXPECT_EQ(await(controller->getExternalProvider("ads"))->vehicleType, "File");
    // An unknown name gives an empty result and no exception.
    EXPECT_FALSE(await(controller->getExternalProvider("nope")));

    EXPECT_EQ(await(controller->getDelay("http://t.test/204", "HK 01")),
              (Delay{"HK 01", "http://t.test/204", 120}));
    EXPECT_GT(await(controller->getMemory()), 1024 * 1024);

    const quint16 newPort = freePort();
    UpdateParams update;
    update.mixedPort = newPort;
    EXPECT_EQ(await(controller->updateConfig(update)), QString());
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, newPort);
    // A connection to the new port proves that the listener really moved, beyond the core's mere
    // acceptance of the command.
    EXPECT_TRUE(spinUntil([&] { return probe.state() == QAbstractSocket::ConnectedState; }));

    EXPECT_EQ(await(controller->updateGeoData(UpdateGeoDataParams{"GeoSite", "GEOSITE.dat"})), QString());
    writeFile(homeDir() + "/providers/old/x.yaml", "x");
    // The path is a folder that still has a file in it; it must go together with its content.
    EXPECT_EQ(await(controller->deleteFile(homeDir() + "/providers/old")), QString());
    EXPECT_FALSE(QFileInfo::exists(homeDir() + "/providers/old"));
}

// ---- Without answers ------------------------------------------------------------------------------------

class CoreControllerSilenceTest : public CoreControllerTest {
protected:
    // Replaces the base fixture's service by one that waits just 150 ms for a reply, then builds a
    // new controller for it. The set-up has to run before the faults are set: the silenced methods
    // include setupConfig, so a later set-up could not succeed.
    void SetUp() override {
        CoreControllerTest::SetUp();
        service.reset();
        auto options = fastOptions(socketPath());
        options.replyTimeout = 150ms;
        options.commands.delayTestTimeout = 150ms;
        makeService(options);
        makeController();
        setUpCore();
        Json faults = Json::object();
        for (const char* method :
             {"getTraffic", "getTotalTraffic", "getConnections", "getMemory", "getProxies",
              "getExternalProviders", "getExternalProvider", "asyncTestDelay", "getIsInit", "startListener",
              "validateConfig", "setupConfig", "updateConfig", "changeProxy", "updateGeoData", "getConfig"})
            faults[method] = {{"kind", "noReply"}};
        // Sent as one object under "faults", with the method's name as key. Methods left out, such
        // as the one behind shutdown(), go on answering.
        scenario.set("faults", faults);
    }
};

// A query without an answer ends at the reply timeout with an empty or zero value, so a caller
// that polls needs no handling of its own for it. A delay of 0 stands for no result, with the name
// and address still filled in.
TEST_F(CoreControllerSilenceTest, QueriesYieldNeutralValues) {
    EXPECT_EQ(await(controller->getTraffic(false)), Traffic{});
    EXPECT_EQ(await(controller->getTotalTraffic(true)), Traffic{});
    EXPECT_TRUE(await(controller->getConnections()).isEmpty());
    EXPECT_EQ(await(controller->getMemory()), 0);
    EXPECT_TRUE(await(controller->getProxiesGroups("u", {}, {}, ProxiesSortType::delay)).isEmpty());
    EXPECT_TRUE(await(controller->getExternalProviders()).isEmpty());
    EXPECT_FALSE(await(controller->getExternalProvider("extra")));
    EXPECT_EQ(await(controller->getDelay("http://t.test/204", "HK 01")),
              (Delay{"HK 01", "http://t.test/204", 0}));
    EXPECT_FALSE(await(controller->isInit()));
    EXPECT_FALSE(await(controller->startListener()));
}

TEST_F(CoreControllerSilenceTest, ADelayTestWaitsTheWaitItIsGivenInPlaceOfTheTransportsOwn) {
    // Two tests side by side: one given an hour, one on the transport's own 150 ms. The second ends, with no
    // delay, while the first still waits: its only deadline is the one it was given.
    auto given = std::make_shared<std::optional<Delay>>();
    // Shared with the detached coroutine, which writes through its own pointer and may end after
    // this test's variables are gone.
    auto own = std::make_shared<std::optional<Delay>>();
    // Captures nothing and takes the wait and the target by value, so that the running coroutine
    // does not depend on this lambda object.
    auto test = [](CoreController& core, std::optional<std::chrono::milliseconds> wait,
                   std::shared_ptr<std::optional<Delay>> into) -> QCoro::Task<void> {
        *into = co_await core.getDelay("http://t.test/204", "HK 01", wait);
    };
    runDetached(test(*controller, std::chrono::hours(1), given), QStringLiteral("given"));
    runDetached(test(*controller, std::nullopt, own), QStringLiteral("own"));
    ASSERT_TRUE(spinUntil([&] { return own->has_value(); }));
    EXPECT_EQ(**own, (Delay{"HK 01", "http://t.test/204", 0}));
    EXPECT_FALSE(given->has_value()) << "the given wait was cut to the transport's own";
    // A shutdown settles it.
    await(service->shutdown(false));
    ASSERT_TRUE(spinUntil([&] { return given->has_value(); }));
    // Ending the service fails the waiting request, and the caller gets the same zero delay as
    // after a timeout.
    EXPECT_EQ(**given, (Delay{"HK 01", "http://t.test/204", 0}));
}

TEST_F(CoreControllerSilenceTest, CommandsThatReportSuccessDoNotTakeSilenceForIt) {
    // An empty text means success for these commands, so silence must give a text, and one that
    // names the command that had no answer.
    const auto names = [](const QString& text, const char* method) { return text.contains(method); };
    EXPECT_TRUE(names(await(controller->validateConfig("/x.yaml")), "validateConfig"));
    EXPECT_TRUE(names(await(controller->setupConfig(SetupParams{})), "setupConfig"));
    EXPECT_TRUE(names(await(controller->updateConfig(UpdateParams{})), "updateConfig"));
    EXPECT_TRUE(names(await(controller->changeProxy(ChangeProxyParams{"a", "b"})), "changeProxy"));
    EXPECT_TRUE(names(await(controller->updateGeoData(UpdateGeoDataParams{"a", "b"})), "updateGeoData"));
    // The profile exists, so the exception can come from the missing reply and not from a missing
    // file.
    writeFile(m_dir.filePath("profiles/1.yaml"), "mode: rule\n");
    EXPECT_THROW(await(controller->getConfig(1)), CoreNoReplyError);
}

// ---- Replies of the wrong shape ---------------------------------------------------------------------

TEST_F(CoreControllerTest, RepliesOfTheWrongShapeFailTheQuery) {
    setUpCore();
    scenario.fault("getConnections", {{"kind", "replace"}, {"data", R"({"connections":null})"}});
    // A null list is a valid answer and reads as no connections; the object in the next step is a
    // wrong type and throws.
    EXPECT_TRUE(await(controller->getConnections()).isEmpty());
    scenario.fault("getConnections", {{"kind", "replace"}, {"data", R"({"connections":{}})"}});
    EXPECT_THROW(await(controller->getConnections()), JsonReadError);
    // The leading 12 must not be taken for the result: the whole text has to be a number.
    scenario.fault("getMemory", {{"kind", "replace"}, {"data", "12ab"}});
    EXPECT_THROW(await(controller->getMemory()), std::runtime_error);
    scenario.fault("getTraffic", {{"kind", "replace"}, {"data", "not json"}});
    EXPECT_THROW(await(controller->getTraffic(false)), JsonReadError);
    // A profile's content must be an object, so a plain text fails the read even though a reply
    // did come.
    scenario.fault("getConfig", {{"kind", "replace"}, {"data", "a text"}});
    writeFile(m_dir.filePath("profiles/1.yaml"), "mode: rule\n");
    EXPECT_THROW(await(controller->getConfig(1)), JsonReadError);
}

} // namespace
} // namespace velyn::test
