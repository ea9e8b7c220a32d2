/*
 * Runs a core manager between a scripted core process and a fake application and checks what each
 * is told. Core events reach the service's callback, which records them and passes them to the
 * event manager, from where the manager turns them into calls on the fake's ports. In the other
 * direction, changes of the fake's notifiers become setups, config updates or log commands. Tests
 * call makeManager(), which also starts the watching, and wait with spinUntil() where a result
 * depends on the event loop or on the core process.
 */
#include "core_test_support.h"

#include "core/core_manager.h"
#include "core/recording_listener.h"

#include <QCoreApplication>

#include <QElapsedTimer>

namespace velyn::test {
namespace {

using namespace std::chrono_literals;

// The application's side of the core manager, recording what it is asked to do.
class FakeApplication : public CoreSetupPort,
                        public CoreProxiesPort,
                        public CoreListsPort,
                        public CoreStatusPort,
                        public CoreMessagesPort,
                        public CoreWatchedStatePort {
public:
    void fullSetup() override { ++fullSetups; }
    void updateConfigDebounce() override { ++configUpdates; }
    void coreLost() override { ++coreLosses; }
    // Keeps the entries in one list and counts the calls apart, so a test can tell one batch of 50
    // from 50 batches of one.
    void setDelays(const QList<Delay>& batch) override {
        delays << batch;
        ++delayStores;
    }
    void updateGroupsDebounce() override {
        ++groupReloads;
        lastGroupReload.start();
    }
    void addLog(const Log& log) override { logs << log; }
    void addRequest(const TrackerInfo& request) override { requests << request; }
    void setProvider(const std::optional<ExternalProvider>& provider) override { providers << provider; }
    CoreStatus coreStatus() const override { return status; }
    void setCoreStatus(CoreStatus next) override { status = next; }
    void setCoreError(const QString& error) override { coreError = error; }
    QString userText(const QString& error) const override { return "user: " + error; }
    void showNotifier(const QString& text) override { notifiers << text; }
    void showMessage(const QString& text) override { messages << text; }
    bool isForeground() const override { return foreground; }
    // The listeners hang on the fake's own notifiers, so a test plays the application by calling
    // setState() on them.
    Subscription listenSetupProfileId(
        std::function<void(const std::optional<qint64>&, const std::optional<qint64>&)> listener) override {
        return profileId.listen(std::move(listener));
    }
    Subscription
    listenUpdateParams(std::function<void(const UpdateParams&, const UpdateParams&)> listener) override {
        return updateParams.listen(std::move(listener));
    }
    bool openLogs() const override { return logsSwitch.state(); }
    Subscription listenOpenLogs(std::function<void(bool, bool)> listener) override {
        return logsSwitch.listen(std::move(listener));
    }

    // One object stands behind all six ports, so a test sees each effect in one place.
    CoreManagerPorts ports() { return {*this, *this, *this, *this, *this, *this}; }

    int fullSetups = 0;
    int configUpdates = 0;
    int coreLosses = 0;
    int groupReloads = 0;
    QElapsedTimer lastGroupReload;
    QList<Delay> delays;
    int delayStores = 0;
    QList<Log> logs;
    QList<TrackerInfo> requests;
    QList<std::optional<ExternalProvider>> providers;
    // Starts as connected because a crash is acted on only in that state; the test of the other
    // states sets them itself.
    CoreStatus status = CoreStatus::connected;
    QString coreError;
    QStringList notifiers;
    QStringList messages;
    bool foreground = true;
    Notifier<std::optional<qint64>> profileId;
    Notifier<UpdateParams> updateParams;
    Notifier<bool> logsSwitch{false};
};

class CoreManagerTest : public CoreServiceFixture {
protected:
    // The base fixture's service is replaced because the manager needs its events: the new
    // callback keeps each in events and sends it on through eventManager. The old service is
    // dropped first, so the two never live side by side.
    void SetUp() override {
        CoreServiceFixture::SetUp();
        scenario.set("record", m_dir.filePath("commands.log").toStdString());
        service.reset();
        auto options = fastOptions(socketPath());
        // Tests build the manager before they start the core, so a log command sent from
        // watchState() may have to wait for the connection.
        options.commands.connectWait = 2s;
        service = std::make_unique<CoreService>(options, [this](const CoreEvent& event) {
            events << event;
            eventManager.sendEvent(event);
        });
        CoreFiles files;
        files.homeDir = [home = m_dir.filePath("home")]() -> QCoro::Task<QString> { co_return home; };
        files.profilePath = [](QString id) -> QCoro::Task<QString> { co_return id; };
        controller = std::make_unique<CoreController>(*service, files);
    }

    // The manager goes before the base class tears down, since it was given references to the
    // controller and, through it, works on the service.
    void TearDown() override {
        manager.reset();
        CoreServiceFixture::TearDown();
    }

    void makeManager() {
        manager = std::make_unique<CoreManager>(*controller, eventManager, debouncer, app.ports(),
                                                CoreManager::Timings{100ms});
        manager->watchState();
    }

    // Hands every event sent so far to the listeners (the event manager does so from a posted call) and
    // shows that it did: the recorder, listening after the manager, heard `last`.
    void deliverEventsUpTo(const QString& last) {
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(!afterManager.heard.isEmpty() && afterManager.heard.last() == last)
            << afterManager.heard.join(QStringLiteral(", ")).toStdString();
    }

    // Returns the methods in the order the core wrote them, one JSON object a line. Before the
    // core has created the file the list is empty rather than an error, so this can be polled from
    // spinUntil(). The last line break leaves an empty piece, which is skipped.
    QStringList recordedMethods() const {
        QFile file(m_dir.filePath("commands.log"));
        QStringList methods;
        if (!file.open(QIODevice::ReadOnly))
            return methods;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty())
                methods << fromStd(Json::parse(line.toStdString())["method"].get<std::string>());
        return methods;
    }

    RecordingListener afterManager;
    CoreEventManager eventManager;
    Debouncer debouncer;
    FakeApplication app;
    std::unique_ptr<CoreController> controller;
    std::unique_ptr<CoreManager> manager;
};

TEST_F(CoreManagerTest, TellsTheCoreOnceAtStartAndAtEverySwitchWhetherToLog) {
    makeManager();
    await(service->start());
    // The switch starts off, so the first command is stopLog. Turning it on and off again adds one
    // startLog and a second stopLog, hence the counts of 1 and 2 below.
    EXPECT_TRUE(spinUntil([&] { return recordedMethods().contains("stopLog"); }));
    app.logsSwitch.setState(true);
    EXPECT_TRUE(spinUntil([&] { return recordedMethods().contains("startLog"); }));
    app.logsSwitch.setState(false);
    EXPECT_TRUE(spinUntil([&] { return recordedMethods().count("stopLog") == 2; }));
    EXPECT_EQ(recordedMethods().count("startLog"), 1);
}

TEST_F(CoreManagerTest, ReconfiguresOnProfileAndSettingChanges) {
    makeManager();
    app.profileId.setState(1);
    app.profileId.setState(2);
    // Setting 2 again is no change, so three calls make two setups.
    app.profileId.setState(2);
    EXPECT_EQ(app.fullSetups, 2);
    EXPECT_EQ(app.configUpdates, 0);
    app.updateParams.setState(with(UpdateParams{}, &UpdateParams::mixedPort, qint64(7891)));
    // Built on the current state, so the port stays at 7891 and the mode is the one field that
    // differs.
    app.updateParams.setState(with(app.updateParams.state(), &UpdateParams::mode, Mode::global));
    EXPECT_EQ(app.configUpdates, 2);
    EXPECT_EQ(app.fullSetups, 2);
}

// Its reactions act through the application controller: before that is attached (and `watchState` called)
// a change of the watched state reaches nobody, and the core is told nothing about its log.
TEST_F(CoreManagerTest, WatchesTheStateOnlyFromWatchStateOn) {
    manager = std::make_unique<CoreManager>(*controller, eventManager, debouncer, app.ports(),
                                            CoreManager::Timings{100ms});
    await(service->start());
    app.profileId.setState(1);
    app.updateParams.setState(with(UpdateParams{}, &UpdateParams::mixedPort, qint64(7891)));
    app.logsSwitch.setState(true);
    // The core takes its commands in order: once a later one is answered, any sent before were recorded.
    ASSERT_TRUE(await(service->invoke(ActionMethod::getIsInit, nullptr, {}, CoreReplyKind::boolean)));
    EXPECT_EQ(app.fullSetups, 0);
    EXPECT_EQ(app.configUpdates, 0);
    EXPECT_FALSE(recordedMethods().contains("startLog"));

    manager->watchState();
    // A second call must not subscribe again, or the profile change below would count two setups.
    // The log switch, already on, is told to the core from here, while the earlier profile change
    // is not made up for: fullSetups ends at 1.
    manager->watchState();
    EXPECT_TRUE(spinUntil([&] { return recordedMethods().count("startLog") == 1; }));
    app.profileId.setState(2);
    EXPECT_EQ(app.fullSetups, 1);
}

TEST_F(CoreManagerTest, FeedsLogsRequestsAndDelaysIntoTheState) {
    makeManager();
    eventManager.sendEvent(CoreEvent{CoreEventType::log, Json{{"LogLevel", "warning"}, {"Payload", "slow"}}});
    eventManager.sendEvent(
        CoreEvent{CoreEventType::log, Json{{"LogLevel", "error"}, {"Payload", "dial failed"}}});
    eventManager.sendEvent(CoreEvent{CoreEventType::request,
                                     Json::parse(R"({"id":"r1","metadata":{},"start":"2024-03-05T09:07:02Z",
                                                    "chains":["DIRECT"],"rule":"Match","rulePayload":""})")});
    // The request was sent last, so once it has arrived both log lines are expected to be in as
    // well.
    EXPECT_TRUE(spinUntil([&] { return app.requests.size() == 1; }));
    ASSERT_EQ(app.logs.size(), 2);
    EXPECT_EQ(app.logs[1].payload, "dial failed");
    EXPECT_EQ(app.notifiers, QStringList{"user: dial failed"}) << "only an error line is shown";
    EXPECT_EQ(app.requests[0].id, "r1");
}

TEST_F(CoreManagerTest, CoreLinesAreMaskedBeforeTheyReachTheListOrAMessage) {
    makeManager();
    eventManager.sendEvent(CoreEvent{
        CoreEventType::log,
        Json{{"LogLevel", "info"}, {"Payload", "GET https://h.example/sub?access_token=abc123&flag=1"}}});
    eventManager.sendEvent(
        CoreEvent{CoreEventType::log, Json{{"LogLevel", "error"}, {"Payload", "dial failed token=s3cr3t"}}});
    ASSERT_TRUE(spinUntil([&] { return app.logs.size() == 2; }));
    // Only the token's value goes; the parameter's name and the rest of the query after & stay
    // readable.
    EXPECT_EQ(app.logs[0].payload, "GET https://h.example/sub?access_token=<redacted>&flag=1");
    EXPECT_EQ(app.logs[1].payload, "dial failed token=<redacted>");
    ASSERT_EQ(app.notifiers.size(), 1);
    EXPECT_FALSE(app.notifiers[0].contains("s3cr3t"));
}

TEST_F(CoreManagerTest, ABurstOfDelaysReloadsTheGroupsOnceAfterTheQuietTime) {
    makeManager();
    QElapsedTimer sinceLast;
    for (int i = 0; i < 3; ++i) {
        eventManager.sendEvent(CoreEvent{
            CoreEventType::delay, Json{{"name", "n" + std::to_string(i)}, {"url", "u"}, {"value", 10 * i}}});
        sinceLast.start();
    }
    EXPECT_TRUE(spinUntil([&] { return app.groupReloads == 1; }));
    // Coarse timers may fire up to 5 % early.
    EXPECT_GE(sinceLast.elapsed() - app.lastGroupReload.elapsed(), 95);
    // A call of the same quiet time on a tag of its own, debounced after the reload: once it has run,
    // a second reload would have run too.
    bool quietTimePassed = false;
    debouncer.call(FunctionTag::checkIp, [&] { quietTimePassed = true; }, 100ms);
    ASSERT_TRUE(spinUntil([&] { return quietTimePassed; }));
    EXPECT_EQ(app.groupReloads, 1);
    EXPECT_EQ(app.delays.size(), 3);
    EXPECT_EQ(app.delays[2], (Delay{"n2", "u", 20}));
}

TEST_F(CoreManagerTest, TheDelaysOfOneTurnAreStoredAsOneChangeInOrder) {
    makeManager();
    for (int i = 0; i < 50; ++i)
        eventManager.sendEvent(
            CoreEvent{CoreEventType::delay, Json{{"name", "n" + std::to_string(i)}, {"url", "u"}, {"value", i}}});
    ASSERT_TRUE(spinUntil([&] { return app.delays.size() == 50; }));
    // All fifty were sent without returning to the event loop, so they must arrive as one
    // setDelays() call; a store per event would count 50.
    EXPECT_EQ(app.delayStores, 1);
    EXPECT_EQ(app.delays.front(), (Delay{"n0", "u", 0}));
    EXPECT_EQ(app.delays.back(), (Delay{"n49", "u", 49}));
}

TEST_F(CoreManagerTest, ALoadedProviderIsFetchedAndTheGroupsReloaded) {
    makeManager();
    await(service->start());
    QDir().mkpath(m_dir.filePath("home"));
    QFile config(m_dir.filePath("home/config.yaml"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("mixed-port: 0\nproxy-providers:\n  extra: {type: http, url: 'http://127.0.0.1/x'}\n");
    config.close();
    EXPECT_TRUE(await(service->init(InitParams{m_dir.filePath("home"), 14})));
    EXPECT_EQ(await(controller->setupConfig(SetupParams{})), QString());
    eventManager.sendEvent(CoreEvent{CoreEventType::loaded, "extra"});
    eventManager.sendEvent(CoreEvent{CoreEventType::loaded, "unknown"});
    // Each loaded event sets a provider, even the unknown one, but the reloads they ask for fall
    // into one quiet time and run as one.
    EXPECT_TRUE(spinUntil([&] { return app.providers.size() == 2 && app.groupReloads == 1; }));
    EXPECT_EQ(app.providers[0]->name, "extra");
    EXPECT_FALSE(app.providers[1]) << "an unknown provider comes as none";
}

TEST_F(CoreManagerTest, ACrashWhileConnectedDisconnectsAndShutsTheCoreDown) {
    makeManager();
    await(service->start());
    // The core exits instead of answering forceGc, so the call is detached rather than awaited.
    scenario.fault("forceGc", {{"kind", "exit"}, {"code", 2}});
    runDetached(service->forceGc(), QStringLiteral("test"));
    EXPECT_TRUE(spinUntil([&] { return app.status == CoreStatus::disconnected; }));
    // The error is stored as it came, while the message shown goes through userText().
    EXPECT_EQ(app.coreError, "socket done");
    EXPECT_EQ(app.messages, QStringList{"user: socket done"});
    EXPECT_TRUE(spinUntil([&] { return !service->isConnected(); })) << "the core was shut down";
    EXPECT_EQ(app.coreLosses, 1) << "the application hears of the loss once";
}

TEST_F(CoreManagerTest, ACrashInTheBackgroundShowsNoMessage) {
    makeManager();
    app.foreground = false;
    await(service->start());
    scenario.fault("forceGc", {{"kind", "closeSocket"}});
    runDetached(service->forceGc(), QStringLiteral("test"));
    EXPECT_TRUE(spinUntil([&] { return app.status == CoreStatus::disconnected; }));
    EXPECT_EQ(app.coreError, "socket done");
    // The loss is still recorded; being in the background only holds back the message.
    EXPECT_TRUE(app.messages.isEmpty());
}

TEST_F(CoreManagerTest, ACrashWhileNotConnectedChangesNothing) {
    makeManager();
    // The order of adding matters: a recorder added before makeManager() could hear the crash
    // before the manager did.
    eventManager.addListener(&afterManager);
    for (const CoreStatus status : {CoreStatus::connecting, CoreStatus::disconnected}) {
        app.status = status;
        await(service->start());
        scenario.fault("forceGc", {{"kind", "closeSocket"}});
        // The list keeps growing over both rounds, so a new crash is told by the count and not by
        // the list being non-empty.
        const qsizetype seen = events.size();
        runDetached(service->forceGc(), QStringLiteral("test"));
        ASSERT_TRUE(spinUntil([&] { return events.size() > seen; }));
        deliverEventsUpTo(QStringLiteral("crash:socket done"));
        EXPECT_EQ(app.status, status);
        EXPECT_TRUE(app.coreError.isEmpty());
        // The service goes on reading as connected after the socket closes until a shutdown, so
        // this shows that none was asked for.
        EXPECT_TRUE(service->isConnected()) << "the core is not shut down";
        EXPECT_EQ(app.coreLosses, 0);
        scenario.write(Json::object());
    }
}

TEST_F(CoreManagerTest, StopsListeningWhenDestroyed) {
    makeManager();
    manager.reset();
    eventManager.addListener(&afterManager);
    eventManager.sendEvent(CoreEvent{CoreEventType::log, Json{{"Payload", "late"}}});
    // Without this an empty log list could just mean that the event was not delivered yet.
    deliverEventsUpTo(QStringLiteral("log:late"));
    EXPECT_TRUE(app.logs.isEmpty());
}

} // namespace
} // namespace velyn::test
