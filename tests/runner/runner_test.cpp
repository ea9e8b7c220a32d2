#include "launch_at_startup.h"
#include "plugin_registry.h"
#include "quit_forwarding.h"
#include "runner.h"
#include "window_ext_plugin.h"

#include "plugins/window_ext.h"
#include "support/async.h"
#include "support/ui_flush.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace velyn::runner {
namespace {

using namespace std::chrono_literals;

// ---- The launch-at-login channel --------------------------------------------------------------------------

struct ChannelCase {
    const char* name;
    QString method;
    Json arguments;
    bool enabledBefore;
    MethodResult::Kind reply;
    Json value;         // the reply's value, when it is a success
    bool enabledAfter;
};

class LaunchAtStartupChannelTest : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(LaunchAtStartupChannelTest, AnswersAndChangesAsTheTableSays) {
    const ChannelCase& c = GetParam();
    MemoryLoginItems items;
    items.enabled = c.enabledBefore;
    const MethodResult reply = LaunchAtStartupChannel::handle(MethodCall{c.method, c.arguments}, items);
    EXPECT_EQ(reply.kind, c.reply);
    if (c.reply == MethodResult::Kind::success) {
        EXPECT_EQ(reply.value, c.value);
    }
    EXPECT_EQ(items.enabled, c.enabledAfter);
}

const QString isEnabled = QStringLiteral("launchAtStartupIsEnabled");
const QString setEnabled = QStringLiteral("launchAtStartupSetEnabled");
using K = MethodResult::Kind;

INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchAtStartupChannelTest,
    ::testing::Values(
        ChannelCase{"AskedWhenOff", isEnabled, nullptr, false, K::success, false, false},
        ChannelCase{"AskedWhenOnWithAnArgumentItIgnores", isEnabled, Json{{"x", 1}}, true, K::success, true, true},
        ChannelCase{"SwitchedOn", setEnabled, Json{{"setEnabledValue", true}}, false, K::success, nullptr, true},
        ChannelCase{"SwitchedOff", setEnabled, Json{{"setEnabledValue", false}}, true, K::success, nullptr, false},
        ChannelCase{"NoArgument", setEnabled, nullptr, false, K::success, nullptr, false},
        ChannelCase{"NotAMap", setEnabled, Json::array({true}), true, K::success, nullptr, true},
        ChannelCase{"AnEmptyMap", setEnabled, Json::object(), false, K::error, nullptr, false},
        ChannelCase{"TheValueAsText", setEnabled, Json{{"setEnabledValue", "true"}}, false, K::error, nullptr, false},
        ChannelCase{"AnotherMethod", QStringLiteral("launchAtStartupToggle"), nullptr, true, K::notImplemented,
                    nullptr, true}),
    [](const ::testing::TestParamInfo<ChannelCase>& info) { return std::string(info.param.name); });

TEST(LaunchAtStartupChannel, ServesTheProgramsCallsWhileItLives) {
    ChannelMessenger messenger;
    MemoryLoginItems items;
    const QString channel = QString::fromLatin1(LaunchAtStartupChannel::channelName);
    {
        const LaunchAtStartupChannel served(items, messenger);
        const MethodResult set =
            test::await(messenger.send(channel, MethodCall{setEnabled, Json{{"setEnabledValue", true}}}));
        EXPECT_EQ(set.kind, K::success);
        const MethodResult asked = test::await(messenger.send(channel, MethodCall{isEnabled, nullptr}));
        EXPECT_EQ(asked.value, Json(true));
    }
    EXPECT_FALSE(messenger.isServed(channel));
}

// ---- The session's autostart entry ------------------------------------------------------------------------

TEST(XdgAutostartLoginItem, ExecArgumentsAreQuotedByTheDesktopEntryRules) {
    const struct {
        QString path;
        QString exec;
    } cases[] = {
        {QStringLiteral("/opt/velyn/Velyn"), QStringLiteral("/opt/velyn/Velyn")},
        {QStringLiteral("/home/a b/Velyn"), QStringLiteral("\"/home/a b/Velyn\"")},
        {QStringLiteral("/x/$HOME`id`/V"), QStringLiteral("\"/x/\\\\$HOME\\\\`id\\\\`/V\"")},
        {QStringLiteral("/x/say \"hi\"/V"), QStringLiteral("\"/x/say \\\\\"hi\\\\\"/V\"")},
        {QStringLiteral("/x/back\\slash/V"), QStringLiteral("\"/x/back\\\\\\\\slash/V\"")},
        {QStringLiteral("/x/100%/V"), QStringLiteral("/x/100%%/V")},
        {QStringLiteral("/x/a;b/V"), QStringLiteral("\"/x/a;b/V\"")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XdgAutostartLoginItem::execArgument(c.path), c.exec) << c.path.toStdString();
    EXPECT_FALSE(XdgAutostartLoginItem::entryText(QStringLiteral("/x/line\nbreak"), QStringLiteral("Velyn")));
}

TEST(XdgAutostartLoginItem, SwitchedOnWritesTheEntryAndOffRemovesIt) {
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("config/autostart"));
    XdgAutostartLoginItem item(folder, QStringLiteral("/opt/my apps/Velyn"), QStringLiteral("Velyn"));
    EXPECT_FALSE(item.isEnabled());

    item.setEnabled(true);
    EXPECT_TRUE(item.isEnabled());
    QFile entry(item.entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nExec=\"/opt/my apps/Velyn\"\n")) << text.toStdString();
    entry.close();

    item.setEnabled(false);
    EXPECT_FALSE(item.isEnabled());
    EXPECT_FALSE(QFile::exists(item.entryPath()));
}

TEST(XdgAutostartLoginItem, AnEntryTheUserHidOrAFailedWriteReadsAsOff) {
    QTemporaryDir home;
    XdgAutostartLoginItem item(home.path(), QStringLiteral("/opt/Velyn"), QStringLiteral("Velyn"));
    QFile hidden(item.entryPath());
    ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
    hidden.write("[Desktop Entry]\nType=Application\nExec=/opt/Velyn\nHidden=true\n");
    hidden.close();
    EXPECT_FALSE(item.isEnabled());

    // The folder is a file: the write fails, is logged, and the state read back is the truth.
    const QString blocked = home.filePath(QStringLiteral("blocked"));
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    XdgAutostartLoginItem failing(blocked + QStringLiteral("/autostart"), QStringLiteral("/opt/Velyn"),
                                  QStringLiteral("Velyn"));
    failing.setEnabled(true);
    EXPECT_FALSE(failing.isEnabled());
}

// ---- Plug-ins ---------------------------------------------------------------------------------------------

TEST(PluginRegistry, RegistersEveryPluginOnceInTheFixedOrderWithTheWindowExtensionShared) {
    ChannelMessenger messenger;
    PluginRegistry registry(messenger);
    ASSERT_EQ(WindowExtPlugin::sharedInstance(), nullptr);
    registerGeneratedPlugins(registry);
    // The order written out, so that a change of the table itself shows here.
    const QStringList order{
        QStringLiteral("AppLinksPlugin"),        QStringLiteral("ConnectivityPlugin"),
        QStringLiteral("DeviceInfoPlugin"),      QStringLiteral("AccentColorPlugin"),
        QStringLiteral("FilePickerPlugin"),      QStringLiteral("FileSelectorPlugin"),
        QStringLiteral("WebViewPlugin"),         QStringLiteral("JavaScriptCorePlugin"),
        QStringLiteral("HotKeyPlugin"),          QStringLiteral("CodeScannerPlugin"),
        QStringLiteral("PackageInfoPlugin"),     QStringLiteral("PathProviderPlugin"),
        QStringLiteral("ScreenRetrieverPlugin"), QStringLiteral("CrashReportingPlugin"),
        QStringLiteral("PreferencesPlugin"),     QStringLiteral("SqliteChannelPlugin"),
        QStringLiteral("SqliteLibraryPlugin"),   QStringLiteral("TrayManagerPlugin"),
        QStringLiteral("UrlLauncherPlugin"),     QStringLiteral("WindowExtPlugin"),
        QStringLiteral("WindowManagerPlugin"),
    };
    EXPECT_EQ(registry.keys(), order);
    EXPECT_NE(WindowExtPlugin::sharedInstance(), nullptr);
    WindowExtPlugin::unregister();
}

// ---- Quit requests ----------------------------------------------------------------------------------------

class QuitRequestTest : public ::testing::Test {
protected:
    struct Listener : WindowExtListener {
        void onShouldTerminate() override { ++told; }
        int told = 0;
    };

    ~QuitRequestTest() override { WindowExtPlugin::unregister(); }

    // The runner of a test, on the test's own messenger.
    std::unique_ptr<Runner> makeRunner() {
        Runner::Options options;
        options.messenger = &messenger;
        options.loginItems = std::make_unique<MemoryLoginItems>();
        options.normalExit = [this] { ++normalExits; };
        return std::make_unique<Runner>(std::move(options));
    }

    ChannelMessenger messenger;
    int normalExits = 0;
};

TEST_F(QuitRequestTest, EachSignalReachesTheProgramsListenerAndNeverEndsTheProcessItself) {
    WindowExtManager windowExt(messenger);
    Listener listener;
    windowExt.addListener(&listener);
    const auto runner = makeRunner();
    EXPECT_EQ(runner->registeredPlugins().size(), 21);

    int expected = 0;
    for (const int signal : QuitSignals::handled) {
        ASSERT_EQ(::raise(signal), 0);
        ++expected;
        ASSERT_TRUE(test::spinUntil([&] { return listener.told == expected; }, 2s)) << "signal " << signal;
    }
    // The listener is told within the request's answer, so a fallback to the normal exit would have come
    // by now or with what is still queued.
    test::flushQueued();
    EXPECT_EQ(normalExits, 0);
    windowExt.removeListener(&listener);
}

TEST_F(QuitRequestTest, WithNobodyListeningTheApplicationEndsInTheNormalWay) {
    // Served, but before the program's window manager listens (start-up, or a failed start).
    WindowExtManager windowExt(messenger);
    const auto runner = makeRunner();
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE(test::spinUntil([&] { return normalExits == 1; }, 2s));
}

TEST_F(QuitRequestTest, WithTheChannelNotServedOrNoPluginTheApplicationStillEnds) {
    {
        const auto runner = makeRunner(); // nobody serves "window_ext" on this messenger
        ASSERT_EQ(::raise(SIGINT), 0);
        EXPECT_TRUE(test::spinUntil([&] { return normalExits == 1; }, 2s));
    }
    ASSERT_EQ(WindowExtPlugin::sharedInstance(), nullptr) << "the runner leaves no plug-in behind";
    forwardQuitRequest([this] { ++normalExits; });
    EXPECT_EQ(normalExits, 2);
}

} // namespace
} // namespace velyn::runner
