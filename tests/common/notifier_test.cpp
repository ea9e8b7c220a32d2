#include "common/fixed_list.h"
#include "common/notifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velyn {
namespace {

struct Settings {
    bool autoLaunch = false;
    QString locale;
    friend bool operator==(const Settings&, const Settings&) = default;
};

template <typename T> struct Heard {
    int count = 0;
    Subscription subscription;
    explicit Heard(Notifier<T>& notifier)
        : subscription(notifier.listen([this](const T&, const T&) { ++count; })) {}
};

TEST(Notifier, RecordsNotifyOnlyWhenTheyDiffer) {
    Notifier<Settings> notifier(Settings{false, QStringLiteral("en")});
    Heard<Settings> first(notifier), second(notifier);

    notifier.update([](const Settings& s) { return s; });
    notifier.setState(Settings{false, QStringLiteral("en")});
    EXPECT_EQ(first.count, 0);

    notifier.update([](Settings s) {
        s.autoLaunch = true;
        return s;
    });
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(second.count, 1);
    EXPECT_TRUE(notifier.state().autoLaunch);
}

TEST(Notifier, ListenerHearsPreviousAndNext) {
    Notifier<int> notifier(1);
    std::pair<int, int> heard{};
    const auto subscription = notifier.listen([&](int previous, int next) { heard = {previous, next}; });
    notifier.setState(2);
    EXPECT_EQ(heard, std::make_pair(1, 2));
}

TEST(Notifier, TransformYieldingNothingKeepsTheState) {
    Notifier<Settings> notifier(Settings{true, QStringLiteral("zh")});
    Heard<Settings> heard(notifier);
    notifier.update([](const Settings&) -> std::optional<Settings> { return std::nullopt; });
    EXPECT_EQ(heard.count, 0);
    EXPECT_EQ(notifier.state().locale, QStringLiteral("zh"));

    notifier.update([](const Settings& s) -> std::optional<Settings> {
        return Settings{s.autoLaunch, "ru"};
    });
    EXPECT_EQ(heard.count, 1);
    EXPECT_EQ(notifier.state().locale, QStringLiteral("ru"));
}

TEST(Notifier, OptionalStateCanBeSetToNone) {
    Notifier<std::optional<int>> notifier(5);
    Heard<std::optional<int>> heard(notifier);
    notifier.update([](const std::optional<int>&) { return std::optional<int>(); });
    EXPECT_EQ(notifier.state(), std::nullopt) << "a transform yielding the state type itself replaces it";
    EXPECT_EQ(heard.count, 1);
}

TEST(Notifier, PlainListsAlwaysNotify) {
    Notifier<QList<int>> notifier(QList<int>{1, 2});
    Heard<QList<int>> heard(notifier);
    notifier.setState(QList<int>{1, 2});
    EXPECT_EQ(heard.count, 1);
}

TEST(Notifier, BoundedListsNotifyByIdentity) {
    Notifier<FixedList<int>> notifier(FixedList<int>(3));
    Heard<FixedList<int>> heard(notifier);

    FixedList<int> current = notifier.state();
    current.add(1); // in place: same object
    notifier.setState(current);
    EXPECT_EQ(heard.count, 0);
    EXPECT_EQ(notifier.state().list(), QList<int>{1});

    notifier.setState(current.copyWith());
    EXPECT_EQ(heard.count, 1);
}

TEST(Notifier, NotANumberAlwaysNotifies) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Notifier<double> notifier(nan);
    Heard<double> heard(notifier);
    notifier.setState(nan);
    notifier.setState(1.5);
    notifier.setState(1.5);
    EXPECT_EQ(heard.count, 2);
}

TEST(Notifier, SubscriptionEndsWithItsScope) {
    Notifier<int> notifier(0);
    int count = 0;
    {
        const auto subscription = notifier.listen([&](int, int) { ++count; });
        notifier.setState(1);
    }
    notifier.setState(2);
    EXPECT_EQ(count, 1);

    Subscription outlives;
    {
        Notifier<int> shortLived(0);
        outlives = shortLived.listen([](int, int) {});
    }
    outlives.cancel(); // the notifier is gone; nothing happens
}

TEST(Notifier, ListenerMayChangeTheStateAndUnsubscribeOthers) {
    Notifier<int> notifier(0);
    std::vector<std::pair<int, int>> second;
    Subscription secondSubscription;
    const auto first = notifier.listen([&](int, int next) {
        if (next == 1) {
            secondSubscription.cancel();
            notifier.setState(2);
        }
    });
    secondSubscription =
        notifier.listen([&](int previous, int next) { second.emplace_back(previous, next); });
    notifier.setState(1);
    EXPECT_EQ(notifier.state(), 2);
    EXPECT_TRUE(second.empty());
}

} // namespace
} // namespace velyn
