/*
 * Changes the app's state providers through their notifiers, reads the results back from a
 * container, and counts with Heard how often listeners are told. Seeded containers take their
 * start values and list bounds from buildAppStateOverrides; plain ones show what a provider starts
 * with by itself. Tests about release go through runDisposalPass, because a provider left
 * unobserved goes in a later pass and not at once. The loading flag's tests pair a clock moved by
 * hand with real timers, so they wait with spinUntil for the timer to fire.
 */
#include "common/clock.h"
#include "state/app_state_providers.h"
#include "support/async.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace velyn {
namespace {

using namespace std::chrono_literals;

// Counts the changes a provider publishes; the value it holds when listening starts is not
// counted. The callback captures this, so the object must stay where it was built. count is
// declared before subscription, so it is set before listening begins and is destroyed after the
// subscription.
template <typename P> struct Heard {
    int count = 0;
    Subscription subscription;
    Heard(ProviderContainer& container, const P& provider)
        : subscription(container.listen(provider, [this](const auto&, const auto&) { ++count; })) {}
};

// The type is the same for each provider built here, so two of them differ by name and count
// alone.
ExternalProvider externalProvider(const QString& name, qint64 count) {
    ExternalProvider provider;
    provider.name = name;
    provider.type = QStringLiteral("Proxy");
    provider.count = count;
    return provider;
}

TEST(AppStateProviders, StartValuesSeedTheNotifiersAndOwnInitialValuesApplyWithout) {
    // The two containers differ by the overrides alone, so each pair of checks below sets a
    // provider's own initial value beside the one taken from the start state.
    ProviderContainer plain;
    ProviderContainer seeded(buildAppStateOverrides(AppState::initial(Brightness::light, 14)));

    EXPECT_EQ(plain.read(coreStatusProvider), CoreStatus::disconnected);
    EXPECT_EQ(seeded.read(coreStatusProvider), CoreStatus::connecting);
    EXPECT_EQ(plain.read(systemBrightnessProvider), Brightness::dark);
    EXPECT_EQ(seeded.read(systemBrightnessProvider), Brightness::light);
    EXPECT_EQ(plain.read(versionProvider), 0);
    EXPECT_EQ(seeded.read(versionProvider), 14);

    EXPECT_EQ(plain.read(logsProvider).maxLength(), 0) << "unbounded without a start value";
    EXPECT_EQ(seeded.read(logsProvider).maxLength(), 1000);
    EXPECT_EQ(seeded.read(requestsProvider).maxLength(), 1000);
    EXPECT_EQ(seeded.read(trafficsProvider).maxLength(), 30);

    // These providers read the same either way: a difference here would mean the overrides changed
    // a start value they should leave as it is.
    for (ProviderContainer* container : {&plain, &seeded}) {
        EXPECT_FALSE(container->read(initProvider));
        EXPECT_EQ(container->read(currentPageLabelProvider), PageLabel::dashboard);
        EXPECT_EQ(container->read(viewSizeProvider), QSizeF(0, 0));
        EXPECT_EQ(container->read(runTimeProvider), std::nullopt);
        EXPECT_EQ(container->read(totalTrafficProvider), Traffic{});
        EXPECT_EQ(container->read(coreErrorProvider), std::nullopt);
        EXPECT_FALSE(container->read(loadingProvider(LoadingTag::proxies)));
        EXPECT_FALSE(container->read(isUpdatingProvider(QStringLiteral("profile_1"))));
        EXPECT_TRUE(container->read(selectedItemsProvider(QStringLiteral("rules"))).isEmpty());
    }
}

// Runs the container's next disposal pass: a witness left unobserved just now goes in it, with every other
// provider that pass releases, so once the witness has gone the pass has run.
void runDisposalPass(ProviderContainer& container) {
    const auto witness = selectedItemsProvider(QStringLiteral("witness of a disposal pass"));
    container.notifier(witness).setState({QStringLiteral("w")});
    // A failed ASSERT leaves this helper but not the test that called it: after a timeout the
    // failure is recorded and the caller's own checks still run.
    ASSERT_TRUE(test::spinUntil([&] { return !container.exists(witness); }, std::chrono::seconds(30)));
}

// Both providers are moved off their start values first. After the pass the one released is built
// anew from its start value, while the other still holds the 5.
TEST(AppStateProviders, ReleasedProviderTakesItsStartValueAgain) {
    ProviderContainer container(buildAppStateOverrides(AppState::initial(Brightness::dark, 14)));
    container.notifier(realTunEnableProvider).setState(true);
    container.notifier(runTimeProvider).setState(5);
    runDisposalPass(container);
    EXPECT_FALSE(container.read(realTunEnableProvider)) << "released when unobserved";
    EXPECT_EQ(container.read(runTimeProvider), 5) << "kept";
}

TEST(AppStateProviders, TheThousandAndFirstLogLineDropsTheOldest) {
    ProviderContainer container(buildAppStateOverrides(AppState::initial(Brightness::dark, 14)));
    Heard heard(container, logsProvider);
    // The loop adds 1001 lines, numbered 0 to 1000, to a list bounded at 1000. Line "0" drops out,
    // so index 0 holds "1" and index 999 holds "1000".
    for (int i = 0; i <= 1000; ++i)
        container.notifier(logsProvider).addLog(Log{LogLevel::info, QString::number(i), QString()});

    const FixedList<Log> logs = container.read(logsProvider);
    EXPECT_EQ(logs.size(), 1000);
    EXPECT_EQ(logs[0].payload, QStringLiteral("1"));
    EXPECT_EQ(logs[999].payload, QStringLiteral("1000"));
    EXPECT_EQ(heard.count, 1001) << "every append publishes a new list";
}

TEST(AppStateProviders, TrafficSamplesKeepTheLastThirtyAndClear) {
    ProviderContainer container(buildAppStateOverrides(AppState::initial(Brightness::dark, 14)));
    // Sample 31 is one more than the bound of 30, so sample 1 goes and the first one left has an
    // up value of 2.
    for (qint64 i = 1; i <= 31; ++i)
        container.notifier(trafficsProvider).addTraffic(Traffic{i, i});
    EXPECT_EQ(container.read(trafficsProvider).size(), 30);
    EXPECT_EQ(container.read(trafficsProvider)[0].up, 2);

    // Listening starts after the samples are in, so the one change counted is the clear.
    Heard heard(container, trafficsProvider);
    container.notifier(trafficsProvider).clear();
    EXPECT_TRUE(container.read(trafficsProvider).isEmpty());
    EXPECT_EQ(heard.count, 1);
}

// A bounded list's copies share their items: a start value made once for the provider would be one list
// for every container.
TEST(AppStateProviders, EachContainerStartsWithBoundedListsOfItsOwn) {
    // Neither container is seeded, so the lists come from the provider's own initial value, the
    // place where one list could end up shared.
    ProviderContainer first;
    ProviderContainer second;
    first.notifier(trafficsProvider).addTraffic(Traffic{1, 1});
    first.notifier(logsProvider).addLog(Log{});
    EXPECT_EQ(first.read(trafficsProvider).size(), 1);
    EXPECT_TRUE(second.read(trafficsProvider).isEmpty());
    EXPECT_TRUE(second.read(logsProvider).isEmpty());
}

TEST(AppStateProviders, CountersYieldTheValueBeforeRaising) {
    ProviderContainer container;
    // add() works like i++: the first call yields 0 and stores 1, so a second call on the same
    // counter yields 1.
    EXPECT_EQ(container.notifier(sortNumProvider).add(), 0);
    EXPECT_EQ(container.read(sortNumProvider), 1);
    EXPECT_EQ(container.notifier(checkIpNumProvider).add(), 0);
    EXPECT_EQ(container.notifier(checkIpNumProvider).add(), 1);
}

TEST(AppStateProviders, SetProviderOnlyReplacesAnEntryOfTheSameName) {
    ProviderContainer container(
        {providersProvider.overrideWithValue({externalProvider("a", 1), externalProvider("b", 2)})});
    Heard heard(container, providersProvider);

    // No entry is named "c" and the second call passes none: neither finds an entry to replace, so
    // the list stays as it is and listeners hear nothing.
    container.notifier(providersProvider).setProvider(externalProvider("c", 3));
    container.notifier(providersProvider).setProvider(std::nullopt);
    EXPECT_EQ(heard.count, 0);
    EXPECT_EQ(container.read(providersProvider).size(), 2) << "never extended";

    container.notifier(providersProvider).setProvider(externalProvider("b", 20));
    EXPECT_EQ(heard.count, 1);
    // The new "b" takes the old one's place in the list, so the order stays a, b.
    EXPECT_EQ(container.read(providersProvider),
              (QList{externalProvider("a", 1), externalProvider("b", 20)}));
}

TEST(AppStateProviders, SetDelayStoresByAddressThenNameAndIgnoresTheSameValue) {
    ProviderContainer container;
    Heard heard(container, delayDataSourceProvider);
    const QString test = QStringLiteral("https://test.example/204");
    auto& delays = container.notifier(delayDataSourceProvider);

    // The first call stores 120 and tells the listener. The second finds the same 120 under that
    // address and name and publishes nothing.
    delays.setDelay(Delay{QStringLiteral("Tokyo"), test, 120});
    delays.setDelay(Delay{QStringLiteral("Tokyo"), test, 120});
    EXPECT_EQ(heard.count, 1);
    delays.setDelay(Delay{QStringLiteral("Osaka"), test, std::nullopt});
    EXPECT_EQ(heard.count, 1) << "unknown equals the none not stored";

    delays.setDelay(Delay{QStringLiteral("Tokyo"), QStringLiteral("https://other.example/"), 80});
    EXPECT_EQ(heard.count, 2);
    const DelayMap stored = container.read(delayDataSourceProvider);
    // The outer map is keyed by test address in the order the addresses were first stored; each
    // inner map is keyed by proxy name. One name can so hold a delay for each address.
    EXPECT_EQ(stored.keys(), (QList<QString>{test, QStringLiteral("https://other.example/")}));
    EXPECT_EQ(stored.value(test)->value(QStringLiteral("Tokyo")), std::optional<qint64>(120));
}

TEST(AppStateProviders, SetDelaysStoresABatchAsOneChangeInOrder) {
    ProviderContainer container;
    Heard heard(container, delayDataSourceProvider);
    const QString test = QStringLiteral("https://test.example/204");
    auto& delays = container.notifier(delayDataSourceProvider);
    delays.setDelay(Delay{QStringLiteral("Tokyo"), test, 120});
    // Held across the batch to show that setDelays changes a copy: the map read here must still
    // give 120 for Tokyo when the stored one gives 90.
    const DelayMap before = container.read(delayDataSourceProvider);

    // Entries apply in the order given. Osaka is added with 0, Tokyo goes from 120 to 90 in its
    // old place, and Osaka then goes from 0 to 60. Tokyo was stored earlier, so it stays first
    // among the keys.
    delays.setDelays({Delay{QStringLiteral("Osaka"), test, 0}, Delay{QStringLiteral("Tokyo"), test, 90},
                      Delay{QStringLiteral("Osaka"), test, 60}});
    EXPECT_EQ(heard.count, 2) << "one change for the batch";
    const DelayMap stored = container.read(delayDataSourceProvider);
    EXPECT_EQ(stored.value(test)->keys(), (QList<QString>{QStringLiteral("Tokyo"), QStringLiteral("Osaka")}));
    EXPECT_EQ(stored.value(test)->value(QStringLiteral("Osaka")), std::optional<qint64>(60)) << "the later wins";
    EXPECT_EQ(stored.value(test)->value(QStringLiteral("Tokyo")), std::optional<qint64>(90));
    EXPECT_EQ(before.value(test)->value(QStringLiteral("Tokyo")), std::optional<qint64>(120))
        << "a map read before keeps its values";

    // Tokyo already holds 90, and a missing Nagoya reads as none, so the batch comes to no change
    // and the count stays at 2.
    delays.setDelays({Delay{QStringLiteral("Tokyo"), test, 90}, Delay{QStringLiteral("Nagoya"), test, std::nullopt}});
    EXPECT_EQ(heard.count, 2) << "values stored already tell nobody";
}

// The loading flag with a minimum visible time of 100 ms; the clock is moved by hand, the timer is real.
class LoadingFlag : public testing::Test {
protected:
    static constexpr auto kMinimum = 100ms;
    // The order of these members matters: the clock must exist before ScopedClock is built on it,
    // and the container before the reference to its notifier is taken.
    ManualClock clock = ManualClock::atMillis(1'000'000);
    ScopedClock useClock{clock};
    // Overrides the whole family, so that the flag of each tag starts off and uses the short
    // minimum.
    ProviderContainer container{{loadingProvider.overrideWith(
        [](ProviderContainer&, const LoadingTag&) { return std::make_unique<Loading>(false, kMinimum); })}};
    Loading& loading = container.notifier(loadingProvider(LoadingTag::profiles));
    bool isOn() { return container.read(loadingProvider(LoadingTag::profiles)); }
};

TEST_F(LoadingFlag, StaysOnForTheRestOfTheMinimumTime) {
    loading.start();
    // By the manual clock 30 of the 100 ms have passed at the stop, so the flag must stay on for
    // another 70 ms, which a real timer measures.
    clock.advanceMillis(30);
    QElapsedTimer sinceStop;
    // Started before stop(), so the time measured covers the whole wait of the timer that stop()
    // sets.
    sinceStop.start();
    loading.stop();
    EXPECT_TRUE(isOn());
    ASSERT_TRUE(test::spinUntil([&] { return !isOn(); }, 1min));
    // The limit is 60 and not 70 because a coarse Qt timer may fire slightly early. No upper limit
    // is checked, since a busy machine can delay a timer.
    EXPECT_GE(sinceStop.elapsed(), 60) << "about the 70 ms left of the minimum";
}

// The stop at 20 ms leaves 80 ms to wait, and the flag is started again at 30 ms. The turn-off
// still due from that stop must not end the new start, even once its 80 ms have run out.
TEST_F(LoadingFlag, StartWithinTheMinimumKeepsItOn) {
    loading.start();
    clock.advanceMillis(20);
    loading.stop();
    clock.advanceMillis(10);
    loading.start();
    // A timer of the whole minimum, started after the stop's: once it has fired, the stop's has too.
    bool minimumPassed = false;
    QTimer::singleShot(kMinimum, [&] { minimumPassed = true; });
    ASSERT_TRUE(test::spinUntil([&] { return minimumPassed; }, 1min));
    EXPECT_TRUE(isOn());
}

TEST_F(LoadingFlag, StopsAtOnceAfterTheMinimumOrWhenNeverStarted) {
    // Setting the state turns the flag on without start(), so there is no start time to measure a
    // minimum from and stop() takes effect at once.
    loading.setState(true);
    loading.stop();
    EXPECT_FALSE(isOn()) << "never started";

    loading.start();
    // Exactly 100 ms counts as the full minimum: nothing is left to wait for, and no timer is
    // needed.
    clock.advanceMillis(100);
    loading.stop();
    EXPECT_FALSE(isOn());
}

TEST_F(LoadingFlag, TagsAreIndependent) {
    loading.start();
    EXPECT_FALSE(container.read(loadingProvider(LoadingTag::proxies)));
    // A family member's name holds its argument in brackets, so the flags of two tags can be told
    // apart by name.
    EXPECT_EQ(loadingProvider(LoadingTag::proxies).name(),
              QStringLiteral("loadingProvider(LoadingTag.proxies)"));
}

TEST(AppStateProviders, PerPageFamiliesAreReleasedWhenThePageGoes) {
    ProviderContainer container;
    const auto page = selectedItemsProvider(QStringLiteral("bypassDomain"));
    {
        // This watch carries the page's state through the first disposal pass. It ends with the
        // block, and the second pass then releases the provider.
        const auto pageWatch = container.watch(page, [](const QSet<QString>&) {});
        container.notifier(page).setState({QStringLiteral("localhost")});
        runDisposalPass(container);
        EXPECT_EQ(container.read(page), QSet<QString>{QStringLiteral("localhost")});
    }
    runDisposalPass(container);
    // Checked before the read below, because reading a released provider creates it again, now
    // with its empty start value.
    EXPECT_FALSE(container.exists(page));
    EXPECT_TRUE(container.read(page).isEmpty());
}

} // namespace
} // namespace velyn
