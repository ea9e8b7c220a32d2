// The "Auto launch" row down to the launch-at-login service: the row writes the setting, the root view's
// window manager hands it to the service after its quiet time, and the service reads it back from the
// runner's side of the channel (a stand-in here).

#include "views/settings/settings_fixture.h"

#include "common/throttle.h"
#include "desktop/auto_launch.h"
#include "desktop/window_manager.h"
#include "desktop_ui/main_window.h"
#include "plugins/method_channel.h"
#include "settings/application/application_setting_view.h"
#include "support/async.h"
#include "widgets/list/list_item.h"

namespace velyn::test {
namespace {

using namespace std::chrono_literals;

class NoWindowActions final : public WindowController {
public:
    QCoro::Task<void> handleBackOrExit() override { co_return; }
    QCoro::Task<void> handleExit() override { co_return; }
    void savePreferencesDebounce() override {}
    void updateWindowSize(QSize) override {}
};

class LaunchAtLoginTest : public SettingsTest {
protected:
    LaunchAtLoginTest() {
        runner.setMethodCallHandler([this](const MethodCall& call) -> QCoro::Task<MethodResult> {
            if (call.method == QLatin1String("launchAtStartupIsEnabled"))
                co_return MethodResult::success(loginItem);
            loginItem = call.arguments.at("setEnabledValue").get<bool>();
            ++switches;
            co_return MethodResult::success();
        });
        // As the root view wires it.
        watch = fake.container.listen(appSettingProvider, [this](const AppSettingProps& previous,
                                                                 const AppSettingProps& next) {
            if (previous.autoLaunch != next.autoLaunch)
                manager.onAutoLaunchChanged(next.autoLaunch);
        });
    }

    ChannelMessenger messenger;
    MethodChannel runner{QString::fromLatin1(AutoLaunch::channelName), messenger};
    bool loginItem = false;
    int switches = 0;
    AutoLaunch autoLaunch{messenger};
    WindowExtManager windowExt{messenger};
    Debouncer debouncer;
    MainWindow window;
    NoWindowActions actions;
    WindowManager manager{window, actions, autoLaunch, windowExt, debouncer, {}, 20ms};
    Subscription watch;
};

TEST_F(LaunchAtLoginTest, TheRowSwitchesLaunchAtLoginOnAndItReadsBackOn) {
    auto* page = addPage<ApplicationSettingView>();
    ListItem* row = page->row(QStringLiteral("autoLaunch"));
    ASSERT_NE(row, nullptr);

    click(row);
    EXPECT_TRUE(appSetting().autoLaunch);
    ASSERT_TRUE(spinUntil([&] { return loginItem; }, 10s));
    EXPECT_TRUE(await(autoLaunch.isEnable()));

    // Quick flips settle on the last one, with one switch of the system's state.
    click(row);
    click(row);
    click(row);
    ASSERT_TRUE(spinUntil([&] { return !loginItem; }, 10s));
    // The switch that ended there was the last: no other change waits for its quiet time to pass.
    EXPECT_FALSE(debouncer.flush(FunctionTag::autoLaunch));
    EXPECT_FALSE(await(autoLaunch.isEnable()));
    EXPECT_EQ(switches, 2);
}

} // namespace
} // namespace velyn::test
