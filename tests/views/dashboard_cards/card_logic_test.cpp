/*
 * Checks the functions that turn plain values into what the dashboard cards show: expiry, notices,
 * network status and the update bar. They take the time and the texts as arguments, so no widget
 * or clock is needed. The fixture supplies both, with the English texts and a fixed noon from
 * which the other moments are counted. Most tests run a table of rows whose names appear in the
 * failure message, and the rows sit on both sides of each limit.
 */
#include "dashboard/cards/card_logic.h"

#include "common/country_flag.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

// GoogleTest builds a new fixture for each test, so the `texts` member loads English again each
// time and a locale loaded by another test does not carry over.
class CardLogic : public ::testing::Test {
protected:
    // Loading comes before the return, because `appLocalizations()` hands out the texts in force.
    static const AppLocalizations& english() {
        AppLocalizations::load(MessageLocale{QStringLiteral("en"), std::nullopt, std::nullopt});
        return appLocalizations();
    }

    // This is local time. Noon also leaves room on both sides, so an hour gained or lost to
    // daylight saving between two dates does not move a moment to another day.
    static QDateTime noon() { return QDateTime(QDate(2025, 5, 20), QTime(12, 0)); }
    // Seconds since the epoch, `offset` seconds from noon.
    static qint64 fromNoon(qint64 offset) { return noon().toSecsSinceEpoch() + offset; }

    const AppLocalizations& texts = english();
};

constexpr qint64 kHour = 3600;
constexpr qint64 kDay = 24 * kHour;

TEST_F(CardLogic, ExpiryIsColouredByTheWholeDaysLeftAndShownAsADateBeyondAMonth) {
    struct Case {
        const char* name;
        qint64 expire;
        QString text;
        CardTone tone;
    };
    // The limits lie at 7 and 30 whole days: 7 is red, 8 amber, 30 amber, and 31 turns green and
    // shows the date. A part of a day is dropped, so 30 days and 23 hours still count as 30. Five
    // hours past expiry is 0 days and not yet "Expired", while 30 hours past is -1 and is. An
    // expiry of 0 means there is none.
    const Case cases[] = {
        {"none", 0, QStringLiteral("--"), CardTone::grey},
        {"a few hours ago", fromNoon(-5 * kHour), QStringLiteral("0 days left"), CardTone::red},
        {"30 hours ago", fromNoon(-30 * kHour), QStringLiteral("Expired"), CardTone::red},
        {"later today", fromNoon(5 * kHour), QStringLiteral("0 days left"), CardTone::red},
        {"7 days ahead", fromNoon(7 * kDay), QStringLiteral("7 days left"), CardTone::red},
        {"8 days ahead", fromNoon(8 * kDay), QStringLiteral("8 days left"), CardTone::amber},
        {"30 days ahead", fromNoon(30 * kDay), QStringLiteral("30 days left"), CardTone::amber},
        {"30 days and 23 hours ahead", fromNoon(30 * kDay + 23 * kHour), QStringLiteral("30 days left"),
         CardTone::amber},
        {"31 days ahead", fromNoon(31 * kDay), QStringLiteral("2025-06-20"), CardTone::green},
        {"next spring", QDateTime(QDate(2026, 3, 7), QTime(12, 0)).toSecsSinceEpoch(),
         QStringLiteral("2026-03-07"), CardTone::green},
    };
    for (const Case& c : cases) {
        const ExpiryState state = expiryState(c.expire, noon(), texts);
        EXPECT_EQ(state.text, c.text) << c.name;
        EXPECT_EQ(state.tone, c.tone) << c.name;
    }
}

TEST_F(CardLogic, DaysTruncateTowardZeroOnBothSides) {
    // The two arguments differ in unit: the expiry is in seconds, the present in milliseconds.
    const qint64 now = noon().toMSecsSinceEpoch();
    EXPECT_EQ(daysUntil(fromNoon(-5 * kHour), now), 0);
    // One second short of a day: -86399 / 86400 truncates to 0, where rounding down would give -1.
    EXPECT_EQ(daysUntil(fromNoon(-kDay + 1), now), 0);
    EXPECT_EQ(daysUntil(fromNoon(-kDay), now), -1);
    // -30 hours is -1.25 days, which truncates to -1 and not -2.
    EXPECT_EQ(daysUntil(fromNoon(-30 * kHour), now), -1);
    EXPECT_EQ(daysUntil(fromNoon(kDay - 1), now), 0);
    EXPECT_EQ(daysUntil(fromNoon(kDay), now), 1);
}

TEST_F(CardLogic, NoticesAreTheTipsInTheirTextFormTrimmedWithBlanksDropped) {
    // No client information, no tips, null tips and tips that are not a list must each give an
    // empty list.
    EXPECT_TRUE(noticeTexts(std::nullopt).isEmpty());
    EXPECT_TRUE(noticeTexts(ClientInfo(Json::object())).isEmpty());
    EXPECT_TRUE(noticeTexts(ClientInfo(Json{{"tips", nullptr}})).isEmpty());
    EXPECT_TRUE(noticeTexts(ClientInfo(Json{{"tips", "one text, not a list"}})).isEmpty());
    // Tips of nothing but white space, tabs and line breaks included, are dropped.
    EXPECT_TRUE(noticeTexts(ClientInfo(Json{{"tips", Json::array({"  ", "", "\n\t"})}})).isEmpty());

    // Values that are not strings are kept in their JSON form, so a null inside the list becomes
    // the text "null", unlike a null in place of the list. Markup is passed on as it is.
    const Json tips =
        Json::array({"  Renew before Friday  ", 42, 1.5, true, nullptr, Json::object({{"a", 1}}),
                     Json::array({"nested"}), "<b>not markup</b>", " \u6D3B\u52A8 "});
    EXPECT_EQ(noticeTexts(ClientInfo(Json{{"tips", tips}})),
              (QStringList{QStringLiteral("Renew before Friday"), QStringLiteral("42"), QStringLiteral("1.5"),
                           QStringLiteral("true"), QStringLiteral("null"), QStringLiteral("{\"a\":1}"),
                           QStringLiteral("[\"nested\"]"), QStringLiteral("<b>not markup</b>"),
                           QString::fromUtf8("\u6D3B\u52A8")}));
}

TEST_F(CardLogic, NetworkCardStatusFollowsTheRunTheCoreAndTheCheckInThatOrder) {
    const IpInfo tokyo{QStringLiteral("203.0.113.7"), QStringLiteral("jp")};
    struct Case {
        const char* name;
        bool started;
        CoreStatus core;
        NetworkDetectionState detection;
        QString status;
        CardTone tone;
        NetworkCardState::Leading leading;
        QString value;
    };
    using Leading = NetworkCardState::Leading;
    // A stopped run reads "Disconnected" whatever else is known; then a connecting core counts,
    // then the check. The leading mark and the value do not simply follow the status: a stopped
    // card still shows the flag and address of an old result, or a spinner and "..." during a
    // check. A connecting core with no check running has the spinner but keeps "--".
    const Case cases[] = {
        {"stopped, nothing known",
         false,
         CoreStatus::connected,
         {false, std::nullopt},
         QStringLiteral("Disconnected"),
         CardTone::grey,
         Leading::globe,
         QStringLiteral("--")},
        {"stopped, an old result held",
         false,
         CoreStatus::connected,
         {false, tokyo},
         QStringLiteral("Disconnected"),
         CardTone::grey,
         Leading::flag,
         QStringLiteral("203.0.113.7")},
        {"stopped, checking at start-up",
         false,
         CoreStatus::connected,
         {true, std::nullopt},
         QStringLiteral("Disconnected"),
         CardTone::grey,
         Leading::spinner,
         QStringLiteral("...")},
        {"core connecting",
         true,
         CoreStatus::connecting,
         {false, std::nullopt},
         QStringLiteral("Connecting..."),
         CardTone::amber,
         Leading::spinner,
         QStringLiteral("--")},
        {"checking",
         true,
         CoreStatus::connected,
         {true, std::nullopt},
         QStringLiteral("Detecting..."),
         CardTone::blue,
         Leading::spinner,
         QStringLiteral("...")},
        {"no address found",
         true,
         CoreStatus::connected,
         {false, std::nullopt},
         QStringLiteral("Timeout"),
         CardTone::red,
         Leading::globe,
         QStringLiteral("--")},
        {"connected",
         true,
         CoreStatus::connected,
         {false, tokyo},
         QStringLiteral("Connected"),
         CardTone::green,
         Leading::flag,
         QStringLiteral("203.0.113.7")},
    };
    for (const Case& c : cases) {
        const NetworkCardState state = networkCardState(c.started, c.core, c.detection, texts);
        EXPECT_EQ(state.status, c.status) << c.name;
        EXPECT_EQ(state.tone, c.tone) << c.name;
        EXPECT_EQ(state.leading, c.leading) << c.name;
        EXPECT_EQ(state.value, c.value) << c.name;
    }
    // The table compares the kind of leading mark, so the flag itself is checked here against the
    // address's country code.
    EXPECT_EQ(networkCardState(true, CoreStatus::connected, {false, tokyo}, texts).flag,
              countryCodeToEmoji(QStringLiteral("jp")));
}

TEST_F(CardLogic, UpdateBarTellsTheAgeAndTurnsStaleOnlyAfterAFullDay) {
    // This profile has a link but no update date, which is the "not updated yet" case below.
    Profile fromLink;
    fromLink.id = 3;
    fromLink.url = QStringLiteral("https://example.com/sub");
    // The lambda changes a copy, so `fromLink` itself stays without a date.
    const auto updatedAgo = [&](qint64 seconds) {
        Profile p = fromLink;
        p.lastUpdateDate = noon().addSecs(-seconds);
        return p;
    };

    // Without a profile the bar is hidden.
    EXPECT_FALSE(updateBarState(std::nullopt, false, noon(), texts).shown);

    const UpdateBarState never = updateBarState(fromLink, false, noon(), texts);
    EXPECT_TRUE(never.shown);
    EXPECT_EQ(never.text, QStringLiteral("Node list not updated yet"));
    // A list that was never updated has no age, so it is not stale, but a tap can still fetch it.
    EXPECT_FALSE(never.stale);
    EXPECT_TRUE(never.tappable);
    EXPECT_EQ(never.mark, UpdateBarState::Mark::refresh);

    // Exactly 86400 seconds is not yet stale; one second more is.
    const UpdateBarState day = updateBarState(updatedAgo(kDay), false, noon(), texts);
    EXPECT_FALSE(day.stale);
    EXPECT_EQ(day.text, QStringLiteral("Node list updated 1 day ago"));
    EXPECT_TRUE(updateBarState(updatedAgo(kDay + 1), false, noon(), texts).stale);
    EXPECT_EQ(updateBarState(updatedAgo(3 * kHour), false, noon(), texts).text,
              QStringLiteral("Node list updated 3 hours ago"));
    EXPECT_EQ(updateBarState(updatedAgo(20), false, noon(), texts).text,
              QStringLiteral("Node list updated Just now"));

    // Three days would be stale, but a running update takes over: it hides the age and the stale
    // look, and blocks a second tap.
    const UpdateBarState updating = updateBarState(updatedAgo(3 * kDay), true, noon(), texts);
    EXPECT_EQ(updating.text, QStringLiteral("Updating…"));
    EXPECT_EQ(updating.mark, UpdateBarState::Mark::spinner);
    EXPECT_FALSE(updating.stale);
    EXPECT_FALSE(updating.tappable);

    // Without a link there is nothing to fetch from, so the bar shows a clock and takes no tap,
    // even though the profile has an update date.
    Profile fromFile = updatedAgo(kHour);
    fromFile.url.clear();
    const UpdateBarState file = updateBarState(fromFile, false, noon(), texts);
    EXPECT_EQ(file.mark, UpdateBarState::Mark::clock);
    EXPECT_FALSE(file.tappable);
}

} // namespace
} // namespace velyn
