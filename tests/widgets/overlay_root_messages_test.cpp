/*
 * Checks that notices and dialogs asked for through the global state appear on the overlay while a
 * root message host exists, and what a caller gets once that host is gone. The fixture builds the
 * message host on the overlay host, so its lifetime decides which path a call takes. A dialog's
 * answer travels back as the value handed to the top layer's close.
 */
#include "widgets/overlay_fixture.h"

#include "application.h"
#include "state/global_state.h"
#include "widgets/common_dialog.h"
#include "widgets/notice_layer.h"
#include "widgets/status_manager.h"

#include <QLabel>

namespace velyn::test {
namespace {

// The messages that the controller and the state send reach the overlay as real cards and dialogs.
class RootMessagesTest : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        messages = std::make_unique<RootMessageHost>(*host);
    }
    // The message host was built on the overlay host, so it is released while that one still
    // exists.
    void TearDown() override { messages.reset(); }

    std::unique_ptr<RootMessageHost> messages;
};

TEST_F(RootMessagesTest, NoticesAndDialogsOfTheGlobalStateShowOnTheOverlay) {
    ASSERT_EQ(globalState().messageHost(), messages.get());
    globalState().showNotifier(QString());
    EXPECT_TRUE(host->statusManager().shown().isEmpty()) << "an empty notice was shown";
    globalState().showNotifier(QStringLiteral("core crashed"));
    settle();
    ASSERT_NE(host->noticeLayer().card(), nullptr);
    EXPECT_EQ(host->noticeLayer().card()->message().text, QStringLiteral("core crashed"));

    // The task cannot finish before the dialog closes, so it is started without waiting; settling
    // then lets the layer appear before topLayer is asked for it.
    auto answer = start(globalState().showMessage(QStringLiteral("A new version is out")));
    settle();
    auto* dialog = qobject_cast<CommonDialog*>(qobject_cast<ModalLayer*>(host->topLayer())->content());
    ASSERT_NE(dialog, nullptr);
    host->topLayer()->close(true);
    settle();
    EXPECT_EQ(answer->value, std::optional<bool>(true));

    auto typed =
        start(globalState().showCommonDialog<QString>([] { return new QLabel(QStringLiteral("pick")); }));
    settle();
    host->topLayer()->close(QStringLiteral("picked"));
    settle();
    EXPECT_EQ(typed->value, std::optional<QString>(QStringLiteral("picked")));
}

TEST_F(RootMessagesTest, WithoutARootViewDialogsFailAndNoticesAreOnlyLogged) {
    messages.reset();
    EXPECT_EQ(globalState().messageHost(), nullptr);
    globalState().showNotifier(QStringLiteral("nobody sees this"));
    EXPECT_TRUE(host->statusManager().shown().isEmpty());
    bool failed = false;
    // The flag comes in as a reference parameter, so the coroutine writes to the test's local
    // variable and captures nothing.
    const auto attempt = [](bool& failed) -> QCoro::Task<void> {
        try {
            QCoro::Task<std::optional<QString>> shown =
                globalState().showCommonDialog<QString>([] { return new QLabel; });
            co_await std::move(shown);
        } catch (const NoRootViewError&) {
            failed = true;
        }
    };
    // The event loop does not run before the check, so the error has to be thrown and caught
    // within this call.
    attempt(failed);
    EXPECT_TRUE(failed);
}

} // namespace
} // namespace velyn::test
