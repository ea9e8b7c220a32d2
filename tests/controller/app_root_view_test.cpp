#include "controller/app_harness.h"
#include "support/ui_flush.h"

#include "application.h"
#include "desktop/connectivity.h"
#include "logs_controller_ext.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace velyn::test {
namespace {

TEST(RootViewLanguage, FollowingTheSystemMeansChineseAndStoredChoicesAreNormalised) {
    const struct {
        std::optional<QString> setting;
        QString expected;
    } cases[] = {
        {std::nullopt, QStringLiteral("zh_CN")},
        {QStringLiteral("zh"), QStringLiteral("zh_CN")},
        {QStringLiteral("zh_TW"), QStringLiteral("zh_CN")},
        {QStringLiteral("en"), QStringLiteral("en")},
        {QStringLiteral("ja"), QStringLiteral("ja")},
        {QStringLiteral("a_b_c_d"), QStringLiteral("zh_CN")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Application::resolveLocale(c.setting).name(), c.expected)
            << c.setting.value_or("none").toStdString();
}

class RootViewTest : public ::testing::Test {
protected:
    std::unique_ptr<Application> makeRoot(std::chrono::milliseconds autoUpdate = std::chrono::hours(1)) {
        Application::Options options;
        options.attachAfterFirstFrame = false;
        options.connectivity = &connectivity;
        options.autoUpdateInterval = autoUpdate;
        return std::make_unique<Application>(harness.ref(), *harness.desktop, harness.app, options);
    }

    void TearDown() override {
        // What the root view left queued is delivered before the state goes; its exit, once the root view
        // has gone, is waited for by the harness, and its other work is guarded by the controller's lifetime.
        flushQueued();
    }

    ControllerHarness harness;
    ConnectivitySource connectivity;
};

TEST_F(RootViewTest, TheLanguageFollowsTheSetting) {
    auto root = makeRoot();
    EXPECT_EQ(root->locale()->name(), QStringLiteral("zh_CN"));
    harness.ref().notifier(appSettingProvider).update([](AppSettingProps props) {
        props.locale = QStringLiteral("en");
        return props;
    });
    EXPECT_EQ(root->locale()->name(), QStringLiteral("en"));
    EXPECT_EQ(appLocalizations().confirm(), QStringLiteral("Confirm"));
}

TEST_F(RootViewTest, AVpnThatOnlyComesOrGoesAsksForNoAddressCheck) {
    auto root = makeRoot();
    await(root->start());
    const auto checks = [&] { return harness.ref().read(checkIpNumProvider); };
    const qint64 before = checks();

    emit connectivity.changed({ConnectivityKind::wifi});
    EXPECT_EQ(checks(), before + 1);
    emit connectivity.changed({ConnectivityKind::wifi, ConnectivityKind::vpn});
    EXPECT_EQ(checks(), before + 1) << "the program's own TUN interface asked for a check";
    EXPECT_TRUE(root->hasVpn());
    emit connectivity.changed({ConnectivityKind::wifi, ConnectivityKind::vpn});
    EXPECT_EQ(checks(), before + 2);
    // The local address is read again on every report.
    EXPECT_EQ(harness.ref().read(localIpProvider), std::nullopt);
}

TEST_F(RootViewTest, TheLogExportHasTheProgramsSaveDialogWhileTheRootViewExists) {
    EXPECT_EQ(harness.app.logs().picker(), nullptr);
    {
        auto root = makeRoot();
        EXPECT_NE(harness.app.logs().picker(), nullptr);
    }
    EXPECT_EQ(harness.app.logs().picker(), nullptr) << "no dialog over a window that has gone";
}

TEST_F(RootViewTest, ThePageHostShowsTheSplashUntilStartUpCompletes) {
    auto root = makeRoot();
    EXPECT_EQ(root->currentPageName(), QStringLiteral("splash"));
    await(root->start());
    EXPECT_TRUE(harness.ref().read(initProvider));
    // The splash leaves 300 ms after start-up completes; nobody is signed in: the welcome page.
    EXPECT_TRUE(spinUntil([&] { return root->currentPageName() == QStringLiteral("welcome"); },
                          std::chrono::seconds(3)));
    EXPECT_TRUE(root->isAutoUpdateArmed());
}

// The stored profiles reach the state after the root view is built and before the controller is attached
// (they come from the database): the core manager's reactions to them wait for the controller, and the
// start's log holds no failure of theirs.
TEST_F(RootViewTest, AStoredProfileBeforeTheStartLeavesNoListenerFailureInTheLog) {
    LogCapture log;
    auto root = makeRoot();
    Profile profile;
    profile.id = 77;
    profile.label = QStringLiteral("Stored");
    harness.ref().notifier(profilesProvider).setState({profile});
    harness.ref().notifier(currentProfileIdProvider).setState(std::optional<qint64>(profile.id));
    harness.ref().notifier(patchClashConfigProvider).update([](ClashConfig config) {
        config.mode = Mode::global;
        return config;
    });
    flushQueued();
    EXPECT_FALSE(log.contains(QStringLiteral("not attached"))) << log.dump().toStdString();
    await(root->start());
    EXPECT_FALSE(log.contains(QStringLiteral("not attached"))) << log.dump().toStdString();
    EXPECT_TRUE(harness.ref().read(initProvider));
}

TEST_F(RootViewTest, TheProfileAutoUpdateIsReArmedAfterEveryRun) {
    // Every run finds one stored profile due, and a loopback server that counts the runs refuses its
    // download with a server error (a refusal, unlike a cut connection, is not tried again): a failed run
    // must not end the automatic updates. The start runs one update of its own and only the timer starts
    // the others, so a fourth download shows that it was armed again after each run before.
    QTcpServer subscription;
    ASSERT_TRUE(subscription.listen(QHostAddress::LocalHost, 0));
    int downloads = 0;
    QObject::connect(&subscription, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = subscription.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [&downloads, socket] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                ++downloads;
                socket->write("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    Profile profile;
    profile.id = 78;
    profile.label = QStringLiteral("Due");
    profile.url = QStringLiteral("http://127.0.0.1:%1/profile").arg(subscription.serverPort());
    profile.autoUpdate = true;
    harness.ref().notifier(profilesProvider).setState({profile});

    auto root = makeRoot(std::chrono::milliseconds(1));
    await(root->start());
    EXPECT_TRUE(spinUntil([&] { return downloads >= 4; })) << "the automatic update stopped after a run";
}

} // namespace
} // namespace velyn::test
