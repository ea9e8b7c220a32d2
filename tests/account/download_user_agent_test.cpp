// Profile downloads carry the user agent chosen in the core settings once the controller is attached, and
// the package's own without a choice.

#include "controller/empty_storage.h"
#include "fake_backend.h"
#include "support/async.h"

#include "account/request.h"
#include "app_controller.h"
#include "common/utils.h"
#include "l10n/app_localizations.h"
#include "state/global_state.h"
#include "state/settings_providers.h"
#include "state/state_container.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

using test::FakeBackend;

class DownloadUserAgentTest : public ::testing::Test {
protected:
    DownloadUserAgentTest() {
        AppLocalizations::load(MessageLocale{QStringLiteral("en"), std::nullopt, QStringLiteral("US")});
        globalState().setPackageInfo(PackageInfo{QStringLiteral("Velyn"), QStringLiteral("2.3.4"), QString()});
    }
    ~DownloadUserAgentTest() override {
        globalState().setPackageInfo(PackageInfo{});
        AppLocalizations::resetForTests();
    }

    // What the backend saw as the user agent of one profile download.
    QString downloadAgent() {
        backend.forgetRequests();
        const HttpResponse response =
            test::await(Request::instance().getFileResponseForUrl(backend.origin() + "/sub/sub-demo"));
        EXPECT_EQ(response.status, 200);
        return QString::fromStdString(backend.requests().at(0)["headers"]["user-agent"].get<std::string>());
    }

    void chooseAgent(std::optional<QString> agent) {
        container.notifier(patchClashConfigProvider).update([agent](ClashConfig config) {
            config.globalUa = agent;
            return config;
        });
    }

    FakeBackend backend;
    ProviderContainer container{test::emptyStorageOverrides()};
};

TEST_F(DownloadUserAgentTest, TheChosenAgentReachesTheServerAndThePackagesStandsInWithoutOne) {
    {
        AppController app;
        app.attachWithoutInit(container);
        chooseAgent(QStringLiteral("ClashForMac/1.9 custom"));
        EXPECT_EQ(downloadAgent(), QStringLiteral("ClashForMac/1.9 custom"));

        // Read at every download: a new choice counts from the next one.
        chooseAgent(QStringLiteral("  Stash/2.4  "));
        EXPECT_EQ(downloadAgent(), QStringLiteral("Stash/2.4"));

        for (const std::optional<QString>& none : {std::optional<QString>(), std::optional<QString>(QStringLiteral("   "))}) {
            chooseAgent(none);
            EXPECT_EQ(downloadAgent(), packageInfoUa(QStringLiteral("2.3.4")));
        }
        chooseAgent(QStringLiteral("ClashForMac/1.9 custom"));
    }
    // Without a controller the package's own agent is sent again, never a gone controller's.
    EXPECT_EQ(downloadAgent(), packageInfoUa());
}

} // namespace
} // namespace velyn
