/*
 * Applies profiles through the setup controller and checks what comes out: the configuration file
 * in the home directory, the commands the core records, and the notices the user would see. A test
 * puts a profile file on disk and its settings into the container's providers, then calls
 * applyProfile or changes a provider. Recorded commands add up over a test, so expected counts are
 * running totals and not counts for one step. One derived fixture adds an override script under a
 * short time limit; the other puts the core manager between the providers and the controller, so
 * that a changed provider alone leads to a command. Both undo their additions before the base
 * fixture is torn down.
 */
#include "setup_fixture.h"

#include "common/throttle.h"
#include "common/utils.h"
#include "config_build/script_evaluator.h"
#include "core/core_event_manager.h"
#include "core/core_manager.h"
#include "core_ports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velyn::test {
namespace {

class SetupApplyTest : public ControllerFixture {};

// What the setup has always written for representativeProfileText with the added rule and log level of the
// test below.
QByteArray pinnedConfiguration() {
    // The text starts right after the opening parenthesis and ends with a line break, and both
    // count in a comparison by bytes. Three placeholders stand where a run has its own values: the
    // port, the home directory and the user agent. Some entries are there for the encoder's edge
    // cases: the keys "123", "true" and "a: b" need quotes to stay text, 1.0 must not become 1,
    // and 9007199254740993 is 2^53 + 1, which a double cannot hold, so it would come out changed
    // if integers passed through floating point.
    return QByteArray(R"yaml(mixed-port: <mixed-port>
mode: "rule"
log-level: "info"
ipv6: false
dns:
  enable: true
  enhanced-mode: "fake-ip"
  nameserver:
    - "https://dns.example.com/dns-query"
    - "223.5.5.5"
  fallback: []
hosts: {}
proxies:
  - name: "🇭🇰 香港 0001"
    type: "ss"
    server: "hk.example.net"
    port: 10001
    cipher: "aes-256-gcm"
    password: "p\"q\\r"
    udp: true
  - name: "🇯🇵 日本 0002"
    type: "vmess"
    server: "jp.example.net"
    port: 10002
    uuid: "3f0c7a2e-1b4d-4c5e-9a8f-100000000002"
    alterId: 0
    network: "ws"
    ws-opts:
      path: "/ray"
      headers:
        Host: "cdn.example.net"
    skip-cert-verify: false
  - name: "Москва 0003"
    type: "trojan"
    server: "ru.example.net"
    port: 10003
    password: "tab\there"
    plugin-opts:
      mode: "websocket"
      log-level: "info"
      ratio: 0.5
      note: null
    comment: |
      first line
      second line
proxy-groups:
  - name: "Proxy"
    type: "select"
    proxies:
      - "🇭🇰 香港 0001"
      - "🇯🇵 日本 0002"
      - "Москва 0003"
      - "DIRECT"
  - name: "分组 0001"
    type: "url-test"
    proxies:
      - "🇯🇵 日本 0002"
      - "Москва 0003"
    url: "https://www.gstatic.com/generate_204"
    interval: 300
proxy-providers:
  remote:
    type: "http"
    url: "https://sub.example.com/list?token=abc&x=1"
    interval: 3600
    health-check:
      enable: true
      url: "https://www.gstatic.com/generate_204"
      interval: 600
    path: "<home>/profiles/providers/4242/proxies/fc43f476a7178632f8962935d6fa4772"
rule-providers:
  local:
    type: "file"
    behavior: "domain"
    path: "./rules/local.yaml"
extra:
  "123": "number-like key"
  "true": "word-like key"
  "a: b": "colon key"
  empty-text: ""
  real: 1.0
  big: 9007199254740993
external-controller: ""
external-ui: ""
interface-name: ""
external-ui-url: ""
tcp-concurrent: true
unified-delay: true
port: 0
socks-port: 0
keep-alive-interval: 30
redir-port: 0
tproxy-port: 0
find-process-mode: "always"
allow-lan: false
tun:
  enable: false
  device: "Velyn"
  dns-hijack:
    - "any:53"
  stack: "mixed"
  route-address: []
  auto-route: true
geodata-loader: "memconservative"
profile:
  store-selected: false
geox-url:
  mmdb: "https://geodata.example.com/releases/latest/geoip.metadb"
  asn: "https://geodata.example.com/releases/latest/GeoLite2-ASN.mmdb"
  geoip: "https://geodata.example.com/releases/latest/geoip.dat"
  geosite: "https://geodata.example.com/releases/latest/geosite.dat"
global-ua: "<user-agent>"
rules:
  - "DOMAIN,added.example.com,DIRECT"
  - "DOMAIN-SUFFIX,site1.example.com,Proxy"
  - "DOMAIN-KEYWORD,关键字,分组 0001"
  - "IP-CIDR,10.1.0.0/16,DIRECT,no-resolve"
  - "RULE-SET,local,Proxy"
  - "GEOIP,CN,DIRECT"
  - "MATCH,Proxy"
)yaml");
}

TEST_F(SetupApplyTest, WritesThePrivateConfigurationAndSendsTheSetupWithSelectionsAndTestAddress) {
    addProfile(profileText(mixedPort), {{QStringLiteral("Proxy"), QStringLiteral("node-b")}});
    container->notifier(appSettingProvider).update([](const AppSettingProps& props) {
        return with(props, &AppSettingProps::testUrl, QStringLiteral("http://127.0.0.1:9/generate_204"));
    });
    // The settings ask for the level error while the file is expected to say info: the checks
    // below tell the written level from the chosen one, so a level copied straight from the
    // settings fails them.
    container->notifier(patchClashConfigProvider).update([](const ClashConfig& config) {
        return with(config, &ClashConfig::logLevel, LogLevel::error);
    });
    // Only the growth of this counter is checked, so it is read just before the apply, after the
    // changes of the settings above.
    const qint64 checksBefore = container->read(checkIpNumProvider);

    await(setup().applyProfile(true));

    const QString text = configText();
    EXPECT_TRUE(text.contains(QStringLiteral("mixed-port: %1").arg(mixedPort))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("log-level: \"info\""))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("log-level: \"error\"")));
    // The mask keeps just the read bits of the group and of others, and an empty result means
    // neither is set; the owner's own bits do not matter to the comparison.
    EXPECT_EQ(QFileInfo(configPath()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());

    // The selection and the test address travel in the parameters of the setup command, so they
    // are looked up there and not in the file.
    const QList<RecordedCommand> setups = recorded(QStringLiteral("setupConfig"));
    ASSERT_EQ(setups.size(), 1);
    EXPECT_EQ(setups[0].params["selected-map"], Json({{"Proxy", "node-b"}}));
    EXPECT_EQ(setups[0].params["test-url"], "http://127.0.0.1:9/generate_204");
    ASSERT_TRUE(globalState().lastSetupState.has_value());
    EXPECT_EQ(globalState().lastSetupState->profileId, kProfileId);
    EXPECT_GT(container->read(checkIpNumProvider), checksBefore);
    EXPECT_TRUE(host.notices.isEmpty()) << host.notices.join('\n').toStdString();
}

// The file the core reads, byte for byte, for a profile with a little of everything: the way it is built
// (patched, encoded, the log level raised, written) may change, what it holds may not.
TEST_F(SetupApplyTest, TheConfigurationWrittenForARepresentativeProfileIsPinnedByteForByte) {
    addProfile(representativeProfileText(mixedPort), {{QStringLiteral("Proxy"), QStringLiteral("Москва 0003")}});
    Rule added;
    added.id = 1;
    added.value = QStringLiteral("DOMAIN,added.example.com,DIRECT");
    // Has to be set before the apply, which builds the rules from it. In the expected text this
    // rule stands first, ahead of the profile's own DOMAIN-SUFFIX rule.
    addedRules = {added};
    container->notifier(patchClashConfigProvider).update([](const ClashConfig& config) {
        return with(config, &ClashConfig::logLevel, LogLevel::error);
    });

    await(setup().applyProfile(true));

    QByteArray written;
    {
        QFile file(configPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        written = file.readAll();
    }
    // Replaces the port's digits wherever they occur, not only after mixed-port. A port whose
    // digits also appeared in another value, such as a server port of 10001, would put a
    // placeholder there too and fail the comparison.
    written.replace(QByteArray::number(mixedPort), "<mixed-port>");
    // The path of a proxy provider is written as an absolute one below the home directory, which
    // belongs to this run, so it is made neutral before the comparison.
    written.replace(QDir(dir("home")).absolutePath().toUtf8(), "<home>");
    written.replace(packageInfoUa().toUtf8(), "<user-agent>");
    const QByteArray expected = pinnedConfiguration();
    EXPECT_EQ(written, expected) << written.toStdString();
}

TEST_F(SetupApplyTest, SetsUpOnlyWhenSomethingTheConfigurationDependsOnChanged) {
    addProfile(profileText(mixedPort));
    // Nothing applied yet: an apply that is not forced leaves the core alone.
    await(setup().applyProfile());
    EXPECT_EQ(count(QStringLiteral("setupConfig")), 0);

    await(setup().applyProfile(true));
    ASSERT_EQ(count(QStringLiteral("setupConfig")), 1);

    auto changeDns = [this] {
        container->notifier(patchClashConfigProvider).update([](const ClashConfig& config) {
            Dns dns = config.dns;
            dns.nameserver.append(QStringLiteral("10.0.0.%1").arg(dns.nameserver.size()));
            return with(config, &ClashConfig::dns, dns);
        });
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        // The total of setups since the test began, once this step's apply has ended.
        int setups;
    };
    // The forced apply above counts as 1. A DNS change behind a switched-off override does not
    // reach the configuration, so the total stays at 1; switching the override on brings it to 2,
    // the next DNS change to 3, and an apply without a change leaves it at 3. The steps build on
    // each other and cannot be reordered.
    const QList<Step> steps = {
        {"DNS changed while the override is off", changeDns, 1},
        {"override switched on", [this] { container->notifier(overrideDnsProvider).setState(true); }, 2},
        {"DNS changed while the override is on", changeDns, 3},
        {"nothing changed", [] {}, 3},
    };
    for (const Step& step : steps) {
        step.change();
        await(setup().applyProfile());
        EXPECT_EQ(count(QStringLiteral("setupConfig")), step.setups) << step.what;
    }
    EXPECT_EQ(count(QStringLiteral("updateConfig")), 0);
}

TEST_F(SetupApplyTest, ARejectedSetupIsShownOnceAndLowersTheLoadingFlag) {
    addProfile(profileText(mixedPort));
    // Puts an error text in place of the data in the core's answer to the setup, which the apply
    // takes as a refusal. It has to be in place before the apply sends the command.
    CoreScenario::instance().fault("setupConfig", {{"kind", "replace"}, {"data", "port already in use"}});
    // Keeps every new value of the flag, since a flag that was raised and lowered again looks the
    // same at the end as one that never moved.
    QList<bool> loading;
    Subscription watching =
        container->listen(loadingProvider(LoadingTag::proxies), [&](bool, bool next) { loading << next; });

    await(setup().applyProfile(true));

    EXPECT_EQ(host.notices.size(), 1) << host.notices.join('\n').toStdString();
    EXPECT_TRUE(host.dialogs.isEmpty());
    // Waited for and not read once, because the flag may be lowered only after the apply itself
    // has ended.
    EXPECT_TRUE(spinUntil([&] { return !container->read(loadingProvider(LoadingTag::proxies)); }, 3s));
    // QList::value gives false for an empty list, so a flag that was never raised fails here
    // instead of reading out of range.
    EXPECT_EQ(loading.value(0), true);
    // The state was recorded before the build, so the same inputs do not set up again.
    EXPECT_FALSE(await(setup().needSetup()));
}

TEST_F(SetupApplyTest, AProfileWhoseFileWentMissingIsDownloadedAgainBeforeTheSetup) {
    Profile profile = addProfile(profileText(mixedPort));
    profile.url = QStringLiteral("http://127.0.0.1:9/subscription");
    // addProfile has already put the profile into the list; the address was set on the local copy
    // only, so the list is replaced to make it known to the apply.
    container->notifier(profilesProvider).setState({profile});
    QFile::remove(profilePath(kProfileId));
    QStringList downloads;
    // Starts from the standard services and exchanges the download alone, so everything else about
    // the profile's file runs as usual while no request leaves the test.
    ProfileFileServices services = ProfileFileServices::standard();
    services.download = [&, text = profileText(mixedPort)](QString url) -> QCoro::Task<HttpResponse> {
        downloads << url;
        HttpResponse response;
        response.status = 200;
        response.body = text.toUtf8();
        co_return response;
    };
    setup().setProfileFileServices(services);

    await(setup().applyProfile(true));

    EXPECT_EQ(downloads, QStringList{profile.url});
    EXPECT_TRUE(QFile::exists(profilePath(kProfileId)));
    EXPECT_EQ(count(QStringLiteral("setupConfig")), 1);
    const std::optional<Profile> stored = container->read(currentProfileProvider);
    ASSERT_TRUE(stored.has_value());
    // The local copy still holds the date from before the download, so a difference shows that the
    // renewed profile was put back into the list.
    EXPECT_NE(stored->lastUpdateDate, profile.lastUpdateDate);
    EXPECT_TRUE(host.notices.isEmpty()) << host.notices.join('\n').toStdString();
}

TEST_F(SetupApplyTest, AMissingFileWithoutAddressEndsTheApplyWithOneMessage) {
    addProfile(profileText(mixedPort));
    QFile::remove(profilePath(kProfileId));
    await(setup().applyProfile(true));
    EXPECT_EQ(host.notices.size(), 1);
    // The apply stops before the core is involved, and no empty file is left in the place of the
    // missing one.
    EXPECT_EQ(count(QStringLiteral("setupConfig")), 0);
    EXPECT_FALSE(QFile::exists(profilePath(kProfileId)));
}

TEST_F(SetupApplyTest, OverlappingAppliesRunOneAfterTheOtherAndTheLastRequestIsInForce) {
    addProfile(profileText(mixedPort));
    auto setTestUrl = [this](const QString& url) {
        container->notifier(appSettingProvider).update([url](const AppSettingProps& props) {
            return with(props, &AppSettingProps::testUrl, url);
        });
    };
    int preloads = 0;
    setTestUrl(QStringLiteral("http://127.0.0.1:9/first"));
    // A QCoro task starts running when it is called, not when it is awaited, so this apply is
    // already under way when the next two are asked for.
    QCoro::Task<void> first = setup().applyProfile(true);
    setTestUrl(QStringLiteral("http://127.0.0.1:9/second"));
    QCoro::Task<void> second = setup().applyProfile(true, true, [&] { ++preloads; });
    setTestUrl(QStringLiteral("http://127.0.0.1:9/third"));
    QCoro::Task<void> third = setup().applyProfile(true, true, [&] { ++preloads; });
    // Awaited newest first: each task must end by itself, whatever order its callers wait in.
    await(std::move(third));
    await(std::move(second));
    await(std::move(first));

    const QList<RecordedCommand> setups = recorded(QStringLiteral("setupConfig"));
    // The first was running; the two that waited together were served by one apply of the newest state.
    ASSERT_EQ(setups.size(), 2);
    // The address was changed to third before either waiting request was served. The shared apply
    // reads the state when it runs, so it sends third and second is never sent.
    EXPECT_EQ(setups[1].params["test-url"], "http://127.0.0.1:9/third");
    // Sharing one apply does not drop a caller's callback: both waiting requests passed one, and
    // both were called.
    EXPECT_EQ(preloads, 2);
    EXPECT_TRUE(configText().contains(QStringLiteral("mixed-port: %1").arg(mixedPort)));
}

// Applies of a profile with an override script, under a shortened script time limit.
class SetupScriptTest : public ControllerFixture {
protected:
    // Ties three things together: the name of the script's file, the scriptId of the profile and
    // the id in the list of scripts. They must agree for the apply to find the text.
    static constexpr qint64 kScriptId = 77;
    static constexpr std::chrono::milliseconds kLimit = 200ms;

    void SetUp() override {
        ControllerFixture::SetUp();
        globalState().setScriptTimeLimit(kLimit);
    }
    void TearDown() override {
        // Puts the default limit back while the fixture still stands, so that the short one does
        // not outlast the test.
        globalState().setScriptTimeLimit(ScriptEvaluator::kDefaultTimeLimit);
        ControllerFixture::TearDown();
    }

    // Makes the script the override of the current profile; its text is read again by every apply.
    void useScript(const QString& text) {
        const QString path = AppPath::scriptFileIn(dir("home"), QString::number(kScriptId));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // Truncating matters because the scripts of one test share this file: without it the end
        // of a longer script would stay behind a shorter one. A failed assertion leaves only this
        // helper, not the test that called it. The file is closed, and so written out, when the
        // function returns.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    void addScriptedProfile() {
        Profile profile = addProfile(profileText(mixedPort));
        profile.overwriteType = OverwriteType::script;
        profile.scriptId = kScriptId;
        container->notifier(profilesProvider).setState({profile});
        Script script;
        script.id = kScriptId;
        script.label = QStringLiteral("Override");
        // The entry holds only the id and a label; the text comes from the file that useScript
        // writes. The list is given as data already loaded, so the apply need not wait for it.
        container->notifier(scriptsProvider).setState(AsyncValue<QList<Script>>::data({script}));
    }
};

// A script that never returns fails its apply within the limit, with the limit's text; the apply after
// it is not held up and sets up the core.
TEST_F(SetupScriptTest, EveryScriptEndsItsApplyWithinTheLimitAndTheNextApplyRuns) {
    // The limit is far below the default one: the notice's text tells which limit stopped a script.
    const QString marked = QStringLiteral(
        "function main(config) { config.rules.unshift('DOMAIN,%1.example,DIRECT'); return config; }");
    addScriptedProfile();
    struct Case {
        const char* what;
        QString script;
        QString notice; // empty when the apply sets up the core
    };
    const QList<Case> cases = {
        {"returns at once", marked.arg("first"), {}},
        {"throws", "function main(config) { throw new Error('no groups'); }", "ERROR: no groups"},
        {"loops for ever", "function main(config) { for (;;) {} }", timeLimitText(kLimit)},
        {"keeps allocating",
         "function main(config) { const kept = []; for (;;) kept.push({ n: kept.length }); }",
         timeLimitText(kLimit)},
    };
    // The total expected so far. The first case adds two setups, its own and the one of the apply
    // after it; each of the three failing cases adds only the latter, which makes five at the end.
    int setups = 0;
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.notices.clear();
        useScript(c.script);
        ASSERT_TRUE(finishes(setup().applyProfile(true))) << "the script was not stopped";
        if (c.notice.isEmpty()) {
            EXPECT_TRUE(host.notices.isEmpty()) << host.notices.join('\n').toStdString();
            EXPECT_EQ(count(QStringLiteral("setupConfig")), ++setups);
            EXPECT_TRUE(configText().contains(QStringLiteral("first.example")));
        } else {
            // Shown as any script error is, and not taken for a network time-out.
            ASSERT_EQ(host.notices.size(), 1);
            EXPECT_TRUE(host.notices[0].contains(c.notice)) << host.notices[0].toStdString();
            // The failed script left the total as it was: no configuration without the override
            // was sent in its place.
            EXPECT_EQ(count(QStringLiteral("setupConfig")), setups);
        }

        host.notices.clear();
        // A new name for each round, next1 to next4, so that finding it in the file proves this
        // very apply wrote it and not an earlier one.
        const QString next = QStringLiteral("next%1").arg(++round);
        useScript(marked.arg(next));
        ASSERT_TRUE(finishes(setup().applyProfile(true)));
        EXPECT_TRUE(host.notices.isEmpty()) << host.notices.join('\n').toStdString();
        EXPECT_EQ(count(QStringLiteral("setupConfig")), ++setups);
        EXPECT_TRUE(configText().contains(next + ".example")) << configText().toStdString();
    }
}

// The core manager over the controller's ports, as the root view wires it.
class SetupWiringTest : public ControllerFixture {
protected:
    // The ports come first because the manager is built over them. Provider changes lead to
    // commands only once watchState has been called, so a test calls this before the change it
    // wants noticed.
    void makeManager() {
        ports = std::make_unique<ControllerCorePorts>(*app, *container);
        manager =
            std::make_unique<CoreManager>(coreController(), coreEventManager(), debouncer, ports->ports());
        manager->watchState();
    }
    void TearDown() override {
        // The manager goes before the ports it was built over, and both go before the base fixture
        // takes down the app and the container that the ports refer to.
        manager.reset();
        ports.reset();
        ControllerFixture::TearDown();
    }

    Debouncer debouncer;
    std::unique_ptr<ControllerCorePorts> ports;
    std::unique_ptr<CoreManager> manager;
};

TEST_F(SetupWiringTest, ALiveSettingChangeSendsOneDebouncedUpdateAndNoSetup) {
    addProfile(profileText(mixedPort));
    await(setup().applyProfile(true));
    makeManager();
    // The update's quiet time never ends by itself here: it is run at once, and the core's answer to a
    // later command shows that whatever it sent has been answered.
    setup().setTimings({30ms, 1h});
    container->notifier(patchClashConfigProvider).update([](const ClashConfig& config) {
        return with(config, &ClashConfig::mode, Mode::global);
    });
    container->notifier(patchClashConfigProvider).update([](const ClashConfig& config) {
        return with(config, &ClashConfig::mode, Mode::direct);
    });
    // Lets the queued notices of the two changes reach the manager; without this the update might
    // not have been asked for yet, and there would be nothing to flush.
    QCoreApplication::processEvents();
    // True means that an update was waiting and has been started now. The same call further down
    // has to give false, as a second waiting update would mean that the changes were not merged.
    ASSERT_TRUE(setup().flushDebounced(FunctionTag::updateConfig));
    ASSERT_TRUE(spinUntil([&] { return count(QStringLiteral("updateConfig")) > 0; }, 3s));
    settleWithCore();
    EXPECT_FALSE(setup().flushDebounced(FunctionTag::updateConfig)) << "both changes make one update";
    const QList<RecordedCommand> updates = recorded(QStringLiteral("updateConfig"));
    ASSERT_EQ(updates.size(), 1);
    // Global was set first and direct last: the single update carries the newest mode, not the one
    // that asked for it first.
    EXPECT_EQ(updates[0].params["mode"], "direct");
    EXPECT_EQ(count(QStringLiteral("setupConfig")), 1);
    EXPECT_TRUE(host.notices.isEmpty());
}

TEST_F(SetupWiringTest, AChangeOfTheCurrentProfileSetsUpAgainAndRenewsTheLists) {
    addProfile(profileText(mixedPort));
    makeManager();
    await(setup().applyProfile(true));
    const FixedList<Log> logsBefore = container->read(logsProvider);

    Profile other;
    other.id = kProfileId + 1;
    other.label = QStringLiteral("Other");
    // The second profile needs a file under its own id, or the apply would find none for it. The
    // same content will do, as only the change of profile matters here.
    QFile::copy(profilePath(kProfileId), profilePath(other.id));
    container->notifier(profilesProvider).update([&](const QList<Profile>& list) {
        return list + QList{other};
    });
    // The profile is already in the list when its id becomes the current one. No apply is called
    // here: the manager notices the change, and that alone has to bring the count from 1 to 2.
    container->notifier(currentProfileIdProvider).setState(other.id);

    ASSERT_TRUE(spinUntil([&] { return count(QStringLiteral("setupConfig")) == 2; }, 3s));
    EXPECT_EQ(container->read(logsProvider).maxLength(), SetupControllerExt::kListCapacityAfterSetup);
    EXPECT_EQ(container->read(requestsProvider).maxLength(), SetupControllerExt::kListCapacityAfterSetup);
    EXPECT_NE(container->read(logsProvider), logsBefore);
    EXPECT_TRUE(container->read(delayDataSourceProvider).isEmpty());
}

TEST_F(SetupWiringTest, AFullSetupBeforeStartUpHasEndedDoesNothing) {
    addProfile(profileText(mixedPort));
    // Stands for a program whose start-up is still going on, the one condition this test changes
    // before it asks for the full setup.
    container->notifier(initProvider).setState(false);
    const FixedList<Log> logsBefore = container->read(logsProvider);
    setup().fullSetup();
    // It returned at once: the lists it renews are left as they were, and no apply waits.
    EXPECT_EQ(container->read(logsProvider), logsBefore);
    // Gives anything queued the chance to ask for an apply first, so that the false below means
    // none is waiting and not merely that it was looked for too early.
    QCoreApplication::processEvents();
    EXPECT_FALSE(setup().flushDebounced(FunctionTag::applyProfile));
    settleWithCore();
    EXPECT_EQ(count(QStringLiteral("setupConfig")), 0);
}

} // namespace
} // namespace velyn::test
