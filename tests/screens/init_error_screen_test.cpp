#include "screens/screen_harness.h"

#include "common/print.h"
#include "pages/init_error_screen.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace velyn::test {
namespace {

using namespace std::chrono_literals;

// An error whose text carries secrets, as a failed request's can.
const QString kError = QStringLiteral(
    "request to https://abcdefghijklmnopqrst.supabase.co/functions/v1/me?token=s3cr3t-value failed: "
    "Authorization: Bearer abc.def-123 rejected, session eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl");
const QString kTrace = QStringLiteral("system version\ndesktop services\nglobal state");

class InitErrorScreenTest : public ::testing::Test {
protected:
    InitErrorScreenTest() { screen.show(); }

    QString labelText(const char* name) const {
        const auto* label = screen.findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<none>");
    }

    ManualUiClock clock;
    RecordingClipboard clipboard;
    InitErrorScreen screen{kError, kTrace};
};

TEST_F(InitErrorScreenTest, ItShowsTheTitleTheExplanationAndBothSections) {
    EXPECT_EQ(labelText("title"), QStringLiteral("启动失败"));
    EXPECT_EQ(labelText("lead"),
              QStringLiteral("应用启动时遇到严重错误，无法继续。请复制下方详情发给客服。"));
    QStringList texts;
    for (const QLabel* label : screen.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("错误详情：")));
    EXPECT_TRUE(texts.contains(QStringLiteral("堆栈信息：")));
    EXPECT_EQ(labelText("trace"), kTrace);
    EXPECT_EQ(screen.copyButton()->text(), QStringLiteral("复制详情"));
    // Both texts can be selected.
    const auto* error = screen.findChild<QLabel*>(QStringLiteral("error"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST_F(InitErrorScreenTest, TheErrorIsShownRedactedLikeEveryLogLine) {
    const QString shown = labelText("error");
    EXPECT_EQ(shown, CommonPrint::redact(kError));
    for (const char* secret :
         {"s3cr3t-value", "abc.def-123", "eyJhbGciOiJIUzI1NiJ9", "abcdefghijklmnopqrst", "/functions/v1/"})
        EXPECT_FALSE(shown.contains(QString::fromLatin1(secret))) << secret;
    // What is not secret stays readable.
    EXPECT_TRUE(shown.contains(QStringLiteral("rejected")));
}

TEST_F(InitErrorScreenTest, CopyingPutsExactlyTheTwoSectionsOnTheClipboardAndSaysSoFor2Seconds) {
    QTest::mouseClick(screen.copyButton(), Qt::LeftButton);
    ASSERT_EQ(clipboard.texts.size(), 1);
    EXPECT_EQ(clipboard.texts.first(), QStringLiteral("=== ERROR ===\n") + CommonPrint::redact(kError) +
                                           QStringLiteral("\n\n=== STACK TRACE ===\n") + kTrace);
    EXPECT_FALSE(clipboard.texts.first().contains(QStringLiteral("s3cr3t-value")));
    EXPECT_EQ(clipboard.texts.first().count(QStringLiteral("===")), 4);
    EXPECT_EQ(screen.shownMessage(), QStringLiteral("错误详情已复制"));

    clock.advance(1999ms);
    EXPECT_EQ(screen.shownMessage(), QStringLiteral("错误详情已复制"));
    clock.advance(1ms);
    EXPECT_TRUE(screen.shownMessage().isEmpty());
}

TEST_F(InitErrorScreenTest, TheFloatingButtonLeavesTheEndOfTheTextUncovered) {
    screen.resize(680, 580);
    QApplication::processEvents();
    const QPushButton* copy = screen.copyButton();
    EXPECT_EQ(copy->geometry().right(), screen.width() - 16 - 1);
    EXPECT_EQ(copy->geometry().bottom(), screen.height() - 16 - 1);
    EXPECT_LE(copy->height(), 80) << "the 80 px of room at the end must be enough for the button";
}

} // namespace
} // namespace velyn::test
