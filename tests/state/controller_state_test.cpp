/*
 * Checks how the user agent is chosen, how program log lines are added without telling watchers,
 * and how logs are exported. An export goes through a Picker whose save dialog answers from a
 * field the test sets: a temporary file is prepared, saved to the chosen path and removed. The
 * files live in a QTemporaryDir and the clock is fixed, so paths and dated names can be compared
 * exactly.
 */
#include "common/clock.h"
#include "desktop/picker.h"
#include "logs_controller_ext.h"
#include "state/app_state_providers.h"
#include "state_controller_ext.h"
#include "storage/temp_home.h"
#include "support/async.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velyn {
namespace {

using test::await;
using test::readAll;

TEST(StateGetters, UserAgentIsTheCoreSettingsOwnUnlessItIsBlank) {
    struct Case {
        std::optional<QString> globalUa;
        QString expected;
    };
    const QString package = QStringLiteral("Velyn/v2.4.1 clash-verge Platform/macos");
    // None, blanks and an empty string all lead to the package's user agent. Any other value is
    // used with its outer blanks cut, so "  custom/1.0 " becomes "custom/1.0".
    const std::vector<Case> cases{
        {std::nullopt, package},
        {QStringLiteral("  "), package},
        {QStringLiteral(""), package},
        {QStringLiteral("  custom/1.0 "), QStringLiteral("custom/1.0")},
    };
    for (const Case& c : cases) {
        ClashConfig patch;
        patch.globalUa = c.globalUa;
        EXPECT_EQ(userAgentOf(patch, QStringLiteral("2.4.1")), c.expected)
            << c.globalUa.value_or("none").toStdString();
    }
}

TEST(InAppLog, ProgramLinesAreAddedInPlaceWithoutTellingWatchers) {
    ProviderContainer container({logsProvider.overrideWithValue(FixedList<Log>(1000))});
    int told = 0;
    const auto subscription = container.listen(logsProvider, [&](const auto&, const auto&) { ++told; });
    // Lines added in place keep to the bound as well: of the 1001 lines, 0 to 1000, line "0" drops
    // out although no change is published.
    for (int i = 0; i < 1001; ++i)
        container.notifier(logsProvider).addLogInPlace(Log{LogLevel::info, QString::number(i), {}});
    EXPECT_EQ(told, 0);
    const FixedList<Log> logs = container.read(logsProvider);
    ASSERT_EQ(logs.size(), 1000);
    EXPECT_EQ(logs[0].payload, QStringLiteral("1")) << "the oldest line dropped out";

    // The next published change carries the lines added in place.
    container.notifier(logsProvider).addLog(Log{LogLevel::warning, QStringLiteral("core"), {}});
    EXPECT_EQ(told, 1);
    EXPECT_EQ(container.read(logsProvider)[999].payload, QStringLiteral("core"));
}

// Answers the save dialog as the test says, and remembers what it was asked.
class AnsweringDialog final : public SaveFileDialog {
public:
    QCoro::Task<std::optional<QString>> chooseSavePath(const QString& suggestedName,
                                                       const QString&) override {
        asked << suggestedName;
        const std::optional<QString> chosen = answer;
        co_return chosen;
    }
    // Left unset, it acts as a cancelled dialog.
    std::optional<QString> answer;
    QStringList asked;
};

class LogExport : public ::testing::Test {
protected:
    // The tmp folder is not created by the fixture, so a successful export also shows that the
    // folder is made when it is missing.
    QString temp() const { return dir.filePath(QStringLiteral("tmp/temp-export")); }

    // Built from a local date and time, so a name formatted in local time carries 2024-03-05 in
    // whichever time zone the test runs.
    ManualClock clock = ManualClock::atMillis(QDateTime(QDate(2024, 3, 5), QTime(9, 7)).toMSecsSinceEpoch());
    ScopedClock scopedClock{clock};
    QTemporaryDir dir;
    AnsweringDialog dialog;
    Picker picker{dialog, {}};
};

TEST_F(LogExport, TheLinesAreSavedWhereTheUserChooses) {
    dialog.answer = dir.filePath(QStringLiteral("saved.log"));
    const QList<Log> logs{
        Log{LogLevel::info, QStringLiteral("first"), QStringLiteral("2024-03-05 09:07:00")},
        Log{LogLevel::error, QStringLiteral("second"), QStringLiteral("2024-03-05 09:07:01")}};
    EXPECT_TRUE(await(exportLogsWith(logs, temp(), picker)));
    EXPECT_EQ(dialog.asked, QStringList{QStringLiteral("Velyn_2024-03-05.log")});
    // One newline stands between the lines and none follows the last.
    EXPECT_EQ(QString::fromUtf8(test::readAll(*dialog.answer)),
              toText(logs[0]) + QLatin1Char('\n') + toText(logs[1]));
    EXPECT_FALSE(QFile::exists(temp())) << "the prepared file is removed";
}

TEST_F(LogExport, AnEmptyListStillOffersAnEmptyFileAndACancelYieldsFalse) {
    // The answer is still unset, so the user cancels. The dialog was asked once all the same,
    // which shows that an empty list does not end the export early.
    EXPECT_FALSE(await(exportLogsWith({}, temp(), picker)));
    EXPECT_EQ(dialog.asked.size(), 1);

    dialog.answer = dir.filePath(QStringLiteral("empty.log"));
    EXPECT_TRUE(await(exportLogsWith({}, temp(), picker)));
    EXPECT_TRUE(QFile::exists(*dialog.answer));
    EXPECT_TRUE(test::readAll(*dialog.answer).isEmpty());
}

} // namespace
} // namespace velyn
