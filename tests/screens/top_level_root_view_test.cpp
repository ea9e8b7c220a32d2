// The root view's page host, title strip, localisation scope and close shortcut, in the root view itself,
// over a controller wired to the stand-ins.

#include "controller/app_harness.h"
#include "support/ui_flush.h"

#include "application.h"
#include "desktop/connectivity.h"
#include "desktop/picker.h"
#include "desktop_ui/window_header.h"
#include "logs_controller_ext.h"
#include "settings/settings_services.h"
#include "splash_page.h"
#include "state/derived_providers.h"
#include "top_level_pages.h"
#include "widgets/message_bar.h"
#include "widgets/overlay_host.h"
#include "widgets/status_manager.h"
#include "widgets/ui_clock.h"

#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

namespace velyn::test {
namespace {

using namespace std::chrono_literals;

class RootViewPagesTest : public ::testing::Test {
protected:
    std::unique_ptr<Application> makeRoot() {
        Application::Options options;
        options.attachAfterFirstFrame = false;
        options.connectivity = &connectivity;
        options.autoUpdateInterval = std::chrono::hours(1);
        auto root = std::make_unique<Application>(harness.ref(), *harness.desktop, harness.app, options);
        root->resize(420, 760);
        root->show();
        QApplication::processEvents();
        return root;
    }

    void TearDown() override {
        // What the root view left queued is delivered before the state goes; its exit, once the root view
        // has gone, is waited for by the harness, and its other work is guarded by the controller's lifetime.
        flushQueued();
    }

    ControllerHarness harness;
    ConnectivitySource connectivity;
};

TEST_F(RootViewPagesTest, ThePageHostStartsOnTheSplashPageWhichLeavesOnceStartUpCompletes) {
    auto root = makeRoot();
    EXPECT_EQ(root->currentPageName(), QStringLiteral("splash"));
    EXPECT_NE(qobject_cast<SplashPage*>(root->pages().current()), nullptr);
    EXPECT_EQ(TopLevelPages::of(root->pages().current()), &root->pages());

    harness.ref().notifier(initProvider).setState(true);
    // 300 ms later; nobody signed in (the account service has not restored a session): the welcome page.
    EXPECT_TRUE(spinUntil([&] { return root->currentPageName() == QStringLiteral("welcome"); }, 3s));
}

TEST_F(RootViewPagesTest, TheHomeShellReportsThePageItHasSelected) {
    auto root = makeRoot();
    root->pages().showHome();
    EXPECT_EQ(root->currentPageName(), QStringLiteral("dashboard"));
    harness.ref().notifier(currentPageLabelProvider).setState(PageLabel::proxies);
    EXPECT_EQ(root->currentPageName(), QStringLiteral("proxies"));
    root->pages().showInvalidAccount(InvalidAccountReason::banned);
    EXPECT_EQ(root->currentPageName(), QStringLiteral("invalidAccount"));
}

TEST_F(RootViewPagesTest, APageChangeClosesTheLogExportsSaveDialogAsCancelled) {
    auto root = makeRoot();
    root->pages().showHome();
    Picker* picker = harness.app.logs().picker();
    ASSERT_NE(picker, nullptr);
    QTemporaryDir folder;
    const QString prepared = folder.filePath(QStringLiteral("prepared.log"));
    QFile file(prepared);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    QCoro::Task<std::optional<QString>> saving = picker->saveFileWithPath(QStringLiteral("Velyn.log"), prepared);
    const auto openDialog = [&root] {
        auto* dialog = root->findChild<QFileDialog*>();
        return dialog && dialog->isVisible() ? dialog : nullptr;
    };
    ASSERT_TRUE(spinUntil([&] { return openDialog() != nullptr; }, 10s));

    // What a forced sign-out does: the welcome page replaces the home shell.
    root->pages().showWelcome();
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_EQ(await(std::move(saving)), std::nullopt);
}

TEST_F(RootViewPagesTest, CommandWCallsBackOrExitFromWhicheverWidgetHasTheFocus) {
    harness.app.attachWithoutInit(harness.ref());
    auto root = makeRoot();
    harness.ref().notifier(appSettingProvider).update([](AppSettingProps props) {
        props.minimizeOnExit = true;
        return props;
    });
    harness.window.calls.clear();

    // Command+W (Qt's Control on macOS) on the page inside the root view: back-or-exit hides the window.
    QWidget* page = root->pages().current();
    ASSERT_NE(page, nullptr);
    QTest::keyClick(page, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(spinUntil([&] { return harness.window.calls.contains(QStringLiteral("hide")); }, 10s))
        << harness.window.calls.join(QStringLiteral(", ")).toStdString();
    EXPECT_FALSE(harness.app.system().exitStarted());

    // Control+W (Qt's Meta on macOS) and other keys do nothing.
    harness.window.calls.clear();
    QTest::keyClick(page, Qt::Key_W, Qt::MetaModifier);
    QTest::keyClick(page, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(page, Qt::Key_Q, Qt::ControlModifier);
    // Command+W once more, after them: the keys take one road in order, so once it has hidden the window,
    // any of those before it would have done so first.
    QTest::keyClick(page, Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return harness.window.calls.contains(QStringLiteral("hide")); }, 10s));
    EXPECT_EQ(harness.window.calls.count(QStringLiteral("hide")), 1)
        << harness.window.calls.join(QStringLiteral(", ")).toStdString();
}

TEST_F(RootViewPagesTest, TheTitleStripShowsInTheNarrowLayoutOnMacOSLaterThan10) {
    EXPECT_FALSE(WindowHeaderContainer::wantsHeader(10, true));
    EXPECT_FALSE(WindowHeaderContainer::wantsHeader(14, false));
    EXPECT_TRUE(WindowHeaderContainer::wantsHeader(11, true));

    auto root = makeRoot();
    harness.ref().notifier(viewSizeProvider).setState(QSizeF(420, 760));
    harness.ref().notifier(versionProvider).setState(14);
    EXPECT_TRUE(root->windowHeader().isHeaderShown());
    QApplication::processEvents();
    EXPECT_EQ(root->windowHeader().header()->height(), 28);
    // The pages lie below the strip; the notices keep their distance from the window's top.
    EXPECT_EQ(root->pages().mapTo(&root->windowHeader(), QPoint(0, 0)).y(), 28);
    EXPECT_DOUBLE_EQ(root->overlay().topOffset() + 28, harness.ref().read(overlayTopOffsetProvider));

    harness.ref().notifier(versionProvider).setState(10);
    EXPECT_FALSE(root->windowHeader().isHeaderShown());
    EXPECT_DOUBLE_EQ(root->overlay().topOffset(), harness.ref().read(overlayTopOffsetProvider));

    harness.ref().notifier(versionProvider).setState(14);
    harness.ref().notifier(viewSizeProvider).setState(QSizeF(1100, 760));
    EXPECT_FALSE(root->windowHeader().isHeaderShown());
}

TEST_F(RootViewPagesTest, TheTitleStripMovesAndMaximisesTheWindow) {
    auto root = makeRoot();
    harness.ref().notifier(versionProvider).setState(14);
    harness.ref().notifier(viewSizeProvider).setState(QSizeF(420, 760));
    QApplication::processEvents();
    WindowHeader* header = root->windowHeader().header();
    harness.window.calls.clear();
    QTest::mousePress(header, Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 12), header->mapToGlobal(QPointF(60, 12)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header, &move);
    QTest::mouseRelease(header, Qt::LeftButton, Qt::NoModifier, QPoint(60, 12));
    EXPECT_TRUE(harness.window.calls.contains(QStringLiteral("drag")));

    QTest::mouseDClick(header, Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
    EXPECT_TRUE(harness.window.maximized);
    QTest::mouseDClick(header, Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
    EXPECT_FALSE(harness.window.maximized);
}

TEST_F(RootViewPagesTest, TheLocalisationScopeAtTheRootFollowsTheLanguageSetting) {
    auto root = makeRoot();
    QWidget* page = root->pages().current();
    ASSERT_TRUE(AppLocalizations::maybeOf(page).has_value());
    EXPECT_EQ(root->locale()->name(), QStringLiteral("zh_CN"));

    harness.ref().notifier(appSettingProvider).update([](AppSettingProps props) {
        props.locale = QStringLiteral("en");
        return props;
    });
    EXPECT_EQ(AppLocalizations::of(page).confirm(), QStringLiteral("Confirm"));
    EXPECT_EQ(root->QWidget::locale().name(), QStringLiteral("en_US"));
}

TEST_F(RootViewPagesTest, ConfirmationsShowOnTheWindowsMessageBarForTheirOwnTime) {
    ManualUiClock clock;
    auto root = makeRoot();
    MessageBar& bar = root->overlay().messageBar();
    const SettingsServices settings = makeAppSettingsServices(harness.app, root->screens());

    // Over whatever is open, for the time the screen gives; the notice queue hears nothing of it.
    settings.showBottomMessage(QStringLiteral("订阅已刷新"), 4s);
    EXPECT_EQ(bar.shownText(), QStringLiteral("订阅已刷新"));
    EXPECT_TRUE(bar.isVisible());
    EXPECT_TRUE(root->overlay().statusManager().shown().isEmpty());
    EXPECT_TRUE(root->overlay().statusManager().waiting().isEmpty());
    EXPECT_TRUE(root->overlay().geometry().contains(bar.geometry()));
    EXPECT_GE(bar.geometry().bottom(), root->overlay().height() - 24) << "at the bottom of the window";

    // The next one replaces it and keeps its own time.
    clock.advance(3000ms);
    globalState().showBottomMessage(QStringLiteral("付款成功，套餐已开通，正在更新节点…"), 4s);
    EXPECT_EQ(bar.shownText(), QStringLiteral("付款成功，套餐已开通，正在更新节点…"));
    clock.advance(3999ms);
    EXPECT_FALSE(bar.shownText().isEmpty());
    clock.advance(1ms);
    EXPECT_TRUE(bar.shownText().isEmpty());
    root.reset();
}

} // namespace
} // namespace velyn::test
