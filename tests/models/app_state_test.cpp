/*
 * Checks the application state record as a value: what a fresh state holds, when two states count
 * as equal, and how a state prints. Equality is the delicate part, because the bounded request,
 * log and traffic lists compare by identity, so states built separately differ until they share
 * those lists. The last test pins which items a bounded list keeps when it is given too many.
 */
#include "models/app_state.h"
#include "record_checks.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

TEST(AppStates, StartValues) {
    const AppState state = AppState::initial(Brightness::dark, 14);
    EXPECT_FALSE(state.isInit);
    EXPECT_EQ(state.pageLabel, PageLabel::dashboard);
    EXPECT_EQ(state.coreStatus, CoreStatus::connecting);
    EXPECT_EQ(state.runTime, std::nullopt);
    EXPECT_EQ(state.localIp, std::nullopt);
    EXPECT_EQ(state.version, 14);
    EXPECT_EQ(state.brightness, Brightness::dark);
    EXPECT_EQ(state.requests.maxLength(), 1000);
    EXPECT_EQ(state.logs.maxLength(), 1000);
    EXPECT_EQ(state.traffics.maxLength(), 30);
    EXPECT_TRUE(state.requests.list().isEmpty());
    EXPECT_TRUE(state.logs.list().isEmpty());
    EXPECT_TRUE(state.traffics.list().isEmpty());
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(state.totalTraffic, (Traffic{0, 0}));
    EXPECT_EQ(state.viewSize, QSizeF(0, 0));
}

TEST(AppStates, Equality) {
    const AppState state = AppState::initial(Brightness::light, 14);
    const AppState copy = state;
    EXPECT_EQ(copy, state);
    EXPECT_NE(with(copy, &AppState::brightness, Brightness::dark), state);
    // Bounded lists are equal only to themselves: two fresh start states differ in them.
    EXPECT_NE(AppState::initial(Brightness::light, 14), state);
    // Taking over the three lists is enough to make a separately built state equal, so no other
    // field compares by identity.
    AppState other = AppState::initial(Brightness::light, 14);
    other.requests = state.requests;
    other.logs = state.logs;
    other.traffics = state.traffics;
    EXPECT_EQ(other, state);
}

TEST(AppStates, TextForm) {
    AppState state = AppState::initial(Brightness::light, 14);
    state.traffics = AppStateList<Traffic>(30, {Traffic{1, 2}});
    const QString text = toText(state);
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("AppState(isInit: false, backBlock: false, pageLabel: PageLabel.dashboard, ")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(", viewSize: Size(0.0, 0.0), ")));
    EXPECT_TRUE(text.contains(QStringLiteral(", traffics: [Traffic(up: 1, down: 2)], ")));
    EXPECT_TRUE(text.endsWith(QStringLiteral(", systemUiOverlayStyle: SystemUiOverlayStyle.standard, "
                                             "coreStatus: CoreStatus.connecting)")));
}

TEST(AppStates, BoundedListStandInKeepsTheNewestItems) {
    QList<int> items{1, 2, 3, 4, 5};
    const AppStateList<int> list(3, items);
    // Five items against a limit of 3 drop the two at the front, 1 and 2.
    EXPECT_EQ(list.list(), (QList<int>{3, 4, 5}));
    // A limit of 0 does not empty the list: all five items stay.
    EXPECT_EQ(AppStateList<int>(0, items).list(), items);
}

} // namespace
} // namespace velyn
