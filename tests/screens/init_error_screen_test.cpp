#include "screens/screen_harness.h"

#include "common/print.h"
#include "init_error_screen.h"
#include "main.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <stdexcept>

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

// ---- From the start routine

// The start routine runs in a child process of this test binary: the program's entry sets process-wide
// things (its style, its names) that the other tests here must not inherit.
constexpr const char* kStartChildVariable = "VELYN_START_FAILURE_CHILD";

TEST(StartRoutine, ChildRunsTheProgramWhoseSecondStepFails) {
    if (!qEnvironmentVariableIsSet(kStartChildVariable))
        GTEST_SKIP() << "run by StartRoutine.AFailingStepShowsTheStartUpErrorPageWithTheStepsPassed";
    StartObserver observer;
    observer.stepStarted = [](const QString& step) {
        if (step == QStringLiteral("desktop services"))
            throw std::runtime_error("the tools folder is missing");
    };
    observer.rootCreated = [](QWidget&) { std::printf("ROOT\n"); };
    observer.startFailed = [](QWidget& page) {
        for (const char* name : {"title", "error", "trace"}) {
            const auto* label = page.findChild<QLabel*>(QString::fromLatin1(name));
            const QString text = label ? label->text() : QStringLiteral("<none>");
            std::printf("%s=%s\n", name, text.toUtf8().toPercentEncoding().constData());
        }
        std::printf("SHOWN=%d\n", page.isVisible() ? 1 : 0);
        std::fflush(stdout);
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    };
    EXPECT_EQ(runProgram(std::move(observer)), 0);
}

TEST(StartRoutine, AFailingStepShowsTheStartUpErrorPageWithTheStepsPassed) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kStartChildVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=StartRoutine.ChildRunsTheProgramWhoseSecondStepFails")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    QHash<QString, QString> shown;
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            shown.insert(line.left(equals),
                         QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(equals + 1).toUtf8())));
    }
    EXPECT_EQ(shown.value(QStringLiteral("title")), QStringLiteral("启动失败")) << output.toStdString();
    EXPECT_TRUE(shown.value(QStringLiteral("error")).contains(QStringLiteral("the tools folder is missing")));
    // The steps passed stand in for the stack trace, the failing one last.
    EXPECT_EQ(shown.value(QStringLiteral("trace")), QStringLiteral("system version\ndesktop services"));
    EXPECT_EQ(shown.value(QStringLiteral("SHOWN")), QStringLiteral("1"));
    EXPECT_FALSE(output.contains(QStringLiteral("ROOT"))) << "the root view was made all the same";
}

} // namespace
} // namespace velyn::test
