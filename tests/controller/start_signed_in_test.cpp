// The start sequence with the demo account signed in, against the stand-in backend and the stand-in core.

#include "controller/app_harness.h"

#include "account/fake_backend.h"
#include "support/account_service_rig.h"

namespace velyn::test {
namespace {

using namespace std::chrono_literals;

TEST(StartSequenceSignedIn, TheDemoAccountsStartEndsWithStartUpComplete) {
    FakeBackend backend;
    MemoryStringPreferences preferences;
    MemoryCredentialStore credentials;
    {
        AccountRig first({backend.origin()}, preferences, credentials);
        await(first.service.init());
        ASSERT_TRUE(
            await(first.service.login(QStringLiteral("demo@velyn.example"), QStringLiteral("velyn-demo"))));
    }

    // The next start: the account service restores the stored session while the core connects.
    AccountRig account({backend.origin()}, preferences, credentials);
    ControllerHarness::Setup setup;
    setup.start.startAccountService = [&account]() -> QCoro::Task<void> { co_await account.service.init(); };
    ControllerHarness harness(setup);
    await(harness.app.attach(harness.ref()));

    EXPECT_TRUE(harness.ref().read(initProvider));
    EXPECT_EQ(account.service.status(), AuthStatus::authenticated);
    ASSERT_TRUE(account.service.user().has_value());
    EXPECT_EQ(harness.coreStatus(), CoreStatus::connected);
}

} // namespace
} // namespace velyn::test
