// A core that could not be started or initialised is not left in place: the next connect replaces it with
// a fresh one, and until then the user reads that the core failed, never another cause.

#include "controller/app_harness.h"
#include "controller/profile_texts.h"

#include "setup_controller_ext.h"

#include <functional>
#include <ostream>

namespace velyn::test {
namespace {

bool proxyRuns(ControllerHarness& harness) {
    return harness.ref().read(runTimeProvider).has_value();
}

// The stand-in core, with every command it is sent written to a file of the harness.
class RecordedCore {
public:
    explicit RecordedCore(ControllerHarness& harness)
        : m_harness(harness)
        , m_path(harness.dir.filePath(QStringLiteral("commands.log"))) {
        harness.scenario.set("record", m_path.toStdString());
    }

    // From now on the stand-in behaves, whatever it was told before.
    void behave() { m_harness.scenario.write(Json{{"record", m_path.toStdString()}}); }

    // How many times a core was asked to initialise.
    int initialisations() const {
        int count = 0;
        for (const QByteArray& line : completeLines(m_path))
            if (parseJson(line.toStdString()).value("method", "") == "initClash")
                ++count;
        return count;
    }

private:
    ControllerHarness& m_harness;
    QString m_path;
};

struct FailedStart {
    const char* name;
    std::function<void(ScenarioFile&)> fault;
    // What the log holds of the reason.
    QString logged;
};

void PrintTo(const FailedStart& start, std::ostream* out) {
    *out << start.name;
}

class CoreFailedAtTheStart : public ::testing::TestWithParam<FailedStart> {};

TEST_P(CoreFailedAtTheStart, TheNextConnectStartsAFreshCoreAndTheUserReadsThatTheCoreFailed) {
    ControllerHarness harness;
    harness.addProfile(77, profileText(freePort()));
    RecordedCore core(harness);
    GetParam().fault(harness.scenario);
    LogCapture log;

    await(harness.app.attach(harness.ref()));

    EXPECT_TRUE(harness.ref().read(initProvider)) << "the start waits for no core";
    EXPECT_EQ(harness.messages.notices, QStringList{appLocalizations().coreStartFailed()});
    EXPECT_TRUE(log.contains(GetParam().logged, LogLevel::warning)) << log.dump().toStdString();
    EXPECT_FALSE(proxyRuns(harness));
    const qint64 failedCore = harness.service->coreProcessId();
    const int initialisationsBefore = core.initialisations();

    core.behave();
    await(harness.app.setup().updateStatus(true));

    EXPECT_TRUE(spinUntil([&] { return proxyRuns(harness); }, 5s)) << "the connect did not start the proxy";
    EXPECT_FALSE(harness.ref().read(startFailedProvider));
    EXPECT_EQ(harness.coreStatus(), CoreStatus::connected);
    EXPECT_EQ(harness.ref().read(coreErrorProvider), std::nullopt);
    // A fresh core, and the stand-in was initialised.
    EXPECT_NE(harness.service->coreProcessId(), 0);
    EXPECT_NE(harness.service->coreProcessId(), failedCore);
    EXPECT_GT(core.initialisations(), initialisationsBefore);
    EXPECT_TRUE(await(harness.core->isInit()));
    EXPECT_EQ(harness.messages.notices, QStringList{appLocalizations().coreStartFailed()})
        << "the connect told a failure";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CoreFailedAtTheStart,
    ::testing::Values(
        FailedStart{"itsInitialisationQueryAnsweredWrongly",
                    [](ScenarioFile& scenario) { scenario.fault("getIsInit", {{"kind", "wrongType"}}); },
                    QStringLiteral("init core failed: the core answered getIsInit with a string where a "
                                   "boolean was expected")},
        FailedStart{"bothInitialisationCommandsAnsweredWrongly",
                    [](ScenarioFile& scenario) {
                        scenario.fault("getIsInit", {{"kind", "wrongType"}});
                        scenario.fault("initClash", {{"kind", "wrongType"}});
                    },
                    QStringLiteral("init core failed: the core answered getIsInit")},
        FailedStart{"itEndedBeforeItConnected",
                    [](ScenarioFile& scenario) { scenario.set("exitBeforeConnect", 3); },
                    QStringLiteral(" before it connected")}),
    [](const ::testing::TestParamInfo<FailedStart>& info) { return std::string(info.param.name); });

TEST(CoreFailure, WhileTheCoreKeepsFailingAConnectReplacesItAndNothingElseIsBlamed) {
    ControllerHarness harness;
    harness.addProfile(77, profileText(freePort()));
    harness.scenario.fault("getIsInit", {{"kind", "wrongType"}});
    await(harness.app.attach(harness.ref()));
    const qint64 failedCore = harness.service->coreProcessId();
    harness.messages.notices.clear();

    await(harness.app.setup().updateStatus(true));

    EXPECT_NE(harness.service->coreProcessId(), failedCore) << "the failed core was asked again";
    EXPECT_FALSE(proxyRuns(harness));
    EXPECT_TRUE(harness.ref().read(startFailedProvider));
    EXPECT_EQ(harness.messages.notices, QStringList{appLocalizations().coreStartFailed()});

    // A profile applied meanwhile is not sent to a core that is not initialised.
    await(harness.app.setup().applyProfile(true));
    EXPECT_EQ(harness.messages.notices, QStringList(2, appLocalizations().coreStartFailed()));
}

// A wrong answer to the initialisation leaves open whether the core did initialise; the stand-in does, and
// says so when asked: nothing failed, and the core is kept.
TEST(CoreFailure, ACoreThatInitialisedDespiteAWrongAnswerIsKept) {
    ControllerHarness harness;
    harness.addProfile(77, profileText(freePort()));
    harness.scenario.fault("initClash", {{"kind", "wrongType"}});
    LogCapture log;
    await(harness.app.attach(harness.ref()));
    const qint64 firstCore = harness.service->coreProcessId();

    EXPECT_TRUE(log.contains(QStringLiteral("the core reports itself initialised all the same")))
        << log.dump().toStdString();
    EXPECT_FALSE(harness.messages.notices.contains(appLocalizations().coreStartFailed()));
    EXPECT_EQ(harness.app.core().coreFailure(), std::nullopt);

    await(harness.app.setup().updateStatus(true));
    EXPECT_TRUE(spinUntil([&] { return proxyRuns(harness); }, 5s));
    EXPECT_EQ(harness.service->coreProcessId(), firstCore);
}

} // namespace
} // namespace velyn::test
