#pragma once

#include "app_controller.h"
#include "core/core_controller.h"
#include "core/core_test_support.h"
#include "core_controller_ext.h"
#include "models/profile.h"
#include "proxies_controller_ext.h"
#include "state/app_state_providers.h"
#include "state/derived_providers.h"
#include "state/global_state.h"
#include "state/profile_inputs.h"
#include "state/settings_providers.h"
#include "state/state_container.h"
#include "state_controller_ext.h"
#include "support/async.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace velyn::test {

// Keeps the in-app messages the program shows.
class MessageRecorder final : public MessageHost {
public:
    QStringList notices;

    void showNotifier(const QString& text, const std::optional<MessageAction>&) override { notices << text; }
    QCoro::Task<std::optional<bool>> showMessage(QString, MessageOptions) override { co_return std::nullopt; }
};

// A node of a configuration the stand-in core runs.
inline Json ssNode(const std::string& name) {
    return Json{{"name", name}, {"type", "ss"}, {"server", "127.0.0.1"}, {"port", 8388}};
}

inline Json proxyGroup(const std::string& name, const std::string& type,
                       const std::vector<std::string>& members) {
    Json group{{"name", name}, {"type", type}, {"proxies", members}};
    if (type == "url-test" || type == "fallback")
        group["url"] = "https://test.example/204";
    return group;
}

// A started stand-in core, initialised in a home folder of its own, and an application controller on a
// fresh state container whose proxy-group operations command that core. Messages and error events are
// recorded; debounced work waits only briefly.
class ControllerWithCore : public ::testing::Test {
protected:
    static constexpr std::chrono::milliseconds kDebounce{20};

    void SetUp() override {
        recordPath = home.filePath(QStringLiteral("commands.jsonl"));
        scenario.set("record", recordPath.toStdString());
        service = std::make_unique<CoreService>(fastOptions(home.filePath(QStringLiteral("core.sock"))),
                                                [](const CoreEvent&) {});
        ASSERT_EQ(await(service->preload()), QString());
        ASSERT_TRUE(await(service->init(InitParams{home.path(), 14})));
        core = std::make_unique<CoreController>(*service, CoreFiles{});

        // The settings live only while watched; in the program the settings saver watches them all.
        keepSettings = container.listen(configProvider, [](const Config&, const Config&) {});
        controller.attachWithoutInit(container);
        container.notifier(initProvider).setState(true);
        controller.core().setCoreController(core.get());
        controller.proxies().setDebounceDelay(kDebounce);
        controller.proxies().setErrorEventSink([this](const ErrorEvent& event) { errorEvents << event; });
        globalState().setMessageHost(&messages);
    }

    void TearDown() override {
        // Debounced work still pending refers to the controller: let it run out first.
        spin(kDebounce * 5);
        globalState().setMessageHost(nullptr);
        if (service) {
            await(service->destroy());
            EXPECT_TRUE(spinUntil([&] { return service->livingProcessCount() == 0; }));
        }
    }

    // Writes the configuration to the core's home folder and has the core take it.
    void runConfig(const Json& config, OrderedMap<QString, QString> selectedMap = {}) {
        Json withPort = config;
        withPort["mixed-port"] = 0;
        QFile file(home.filePath(QStringLiteral("config.yaml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(withPort.dump()));
        file.close();
        SetupParams params;
        params.selectedMap = std::move(selectedMap);
        params.testUrl = testUrl();
        ASSERT_EQ(await(service->setupConfig(params)), QString());
    }

    // Makes the profile the current one.
    void useProfile(const Profile& profile) {
        container.notifier(profilesProvider).setState({profile});
        container.notifier(currentProfileIdProvider).setState(profile.id);
    }

    static Profile subscriptionProfile() {
        Profile profile;
        profile.id = 4242;
        profile.label = QStringLiteral("Velyn");
        profile.url = QStringLiteral("https://sub.example/velyn");
        return profile;
    }

    std::optional<Profile> currentProfile() { return container.read(currentProfileProvider); }
    QString testUrl() { return container.read(appSettingProvider).testUrl; }

    // How many commands of the method reached the core so far.
    int commandCount(const std::string& method) const {
        int count = 0;
        for (const QByteArray& line : test::completeLines(recordPath)) {
            if (Json::parse(line.toStdString()).value("method", "") == method)
                ++count;
        }
        return count;
    }

    // The node the core has selected in the group.
    QString coreSelection(const QString& groupName) {
        const QList<Group> groups = await(core->getProxiesGroups(testUrl(), {}, {}, ProxiesSortType::none));
        const std::optional<Group> group = getGroup(groups, groupName);
        return group && group->now ? *group->now : QString();
    }

    QTemporaryDir home;
    QString recordPath;
    ScenarioFile scenario;
    std::unique_ptr<CoreService> service;
    std::unique_ptr<CoreController> core;
    ProviderContainer container;
    Subscription keepSettings;
    AppController controller;
    MessageRecorder messages;
    QList<ErrorEvent> errorEvents;
};

} // namespace velyn::test
