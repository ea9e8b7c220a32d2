// The geo-data sync of the resources page through the controller, against the stand-in core: the core's
// consent, its refusal and its silence.

#include "controller/app_harness.h"

#include "common/error_text.h"
#include "common_controller_ext.h"
#include "core_controller_ext.h"
#include "resources/resources_services.h"

namespace velyn::test {
namespace {

std::optional<std::string> failureOf(QCoro::Task<void> step) {
    try {
        await(std::move(step));
        return std::nullopt;
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
}

UpdateGeoDataParams geo(const char* type, const char* name) {
    UpdateGeoDataParams params;
    params.geoType = QString::fromLatin1(type);
    params.geoName = QString::fromLatin1(name);
    return params;
}

TEST(GeoDataSync, TheCoresAnswerDecides) {
    // The harness's reply limit, which no loaded machine reaches: only an answer decides here.
    ControllerHarness harness;
    await(harness.app.attach(harness.ref()));
    ASSERT_EQ(harness.coreStatus(), CoreStatus::connected);
    AppResourcesServices services(harness.app);

    // Done: the empty answer.
    EXPECT_EQ(failureOf(services.updateGeoData(geo("MMDB", "GEOIP.metadb"))), std::nullopt);
    // Refused: the core's own text.
    EXPECT_EQ(failureOf(services.updateGeoData(geo("ASN", ""))),
              std::optional<std::string>("no geo-data file named"));
}

// A transport on which the sync waits for its reply briefly, and every other call as long as the harness
// lets it: the core never answers the sync, so that limit runs out whatever the machine's load.
class BriefSyncWait final : public CoreService {
public:
    BriefSyncWait(CoreServiceOptions options, EventSink sink)
        : CoreService(options, std::move(sink)) {}

    QCoro::Task<std::optional<ActionResult>> invoke(ActionMethod method, Json data,
                                                    std::optional<std::chrono::milliseconds> timeout,
                                                    CoreReplyKind expected) override {
        if (method == ActionMethod::updateGeoData && !timeout)
            timeout = 300ms;
        return CoreService::invoke(method, std::move(data), timeout, expected);
    }
};

TEST(GeoDataSync, SilenceIsAFailure) {
    ControllerHarness::Setup setup;
    setup.makeService = [](CoreServiceOptions options, CoreService::EventSink sink) {
        return std::make_unique<BriefSyncWait>(std::move(options), std::move(sink));
    };
    ControllerHarness harness(setup);
    await(harness.app.attach(harness.ref()));
    ASSERT_EQ(harness.coreStatus(), CoreStatus::connected);
    AppResourcesServices services(harness.app);

    // No answer within the limit: a failure that says so (the time-out's own text), never a success.
    harness.scenario.fault("updateGeoData", {{"kind", "noReply"}});
    EXPECT_EQ(failureOf(services.updateGeoData(geo("GEOIP", "GEOIP.dat"))),
              std::optional<std::string>(geoDataNoReplyText().toStdString()));

    // Through the guarded runner, as the page runs it: shown in the message dialog, not as an in-app notice.
    SafeRunOptions options;
    options.silence = false;
    const bool done = await(services.safeRun(
        [&services]() -> QCoro::Task<void> {
            UpdateGeoDataParams params = geo("GEOIP", "GEOIP.dat");
            co_await services.updateGeoData(std::move(params));
        },
        options));
    EXPECT_FALSE(done);
    EXPECT_EQ(harness.messages.dialogs, QStringList{geoDataNoReplyText()});
}

TEST(GeoDataSync, WithoutACoreTheSyncFails) {
    // Never attached: no core connects, and the command's wait for one ends without an answer. That wait
    // runs out whatever the machine's load, so it can be short.
    ControllerHarness::Setup setup;
    setup.connectWait = 200ms;
    ControllerHarness harness(setup);
    AppResourcesServices services(harness.app);
    EXPECT_EQ(failureOf(services.updateGeoData(geo("GEOSITE", "GEOSITE.dat"))),
              std::optional<std::string>(geoDataNoReplyText().toStdString()));
}

} // namespace
} // namespace velyn::test
