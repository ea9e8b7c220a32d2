/*
 * Drives SubscriptionSaver against the in-memory host and checks which profile takes a fetched
 * subscription: the current one, else the first in the list, else a new one. The text goes to the
 * file and the expiry into the profile's subscription info. Removal of the other profiles may
 * finish after the save itself, so tests that expect it turn the event loop until one profile is
 * left. The saver remembers the last saved text in order to skip a repeat.
 */
#include "profile_host.h"
#include "support/async.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace velyn {
namespace {

using namespace std::chrono_literals;
using test::FakeProfileHost;

const SubscriptionResponse kResponse{QStringLiteral("proxies: []\n"), 1893456000};

TEST(SubscriptionProfile, WithoutProfilesANewOneIsMadeAndBecomesCurrent) {
    FakeProfileHost host;
    SubscriptionSaver saver;
    test::await(saver.save(host, kResponse));
    ASSERT_EQ(host.list.size(), 1);
    const Profile& made = host.list.first();
    EXPECT_EQ(made.label, "Velyn");
    // The host's counter starts at 1000 and is raised before use.
    EXPECT_EQ(made.id, 1001);
    EXPECT_EQ(host.currentId, made.id);
    // The response carries only an expiry, so the other three figures are zero.
    EXPECT_EQ(made.subscriptionInfo, (SubscriptionInfo{0, 0, 0, 1893456000}));
    EXPECT_TRUE(made.lastUpdateDate);
    EXPECT_EQ(host.savedBytes, "proxies: []\n");
    // Exactly one apply, and a forced one.
    EXPECT_EQ(host.applied, QList<bool>{true});
    EXPECT_EQ(saver.lastSavedContent(), kResponse.content);
}

TEST(SubscriptionProfile, TheCurrentProfileIsOverwrittenAndTheOthersGo) {
    FakeProfileHost host;
    Profile second = FakeProfileHost::profile(2, "Mine");
    // The selection and the address are set so that the checks below can show they survive the
    // overwrite.
    second.selectedMap.insert("Proxy", "Tokyo 01");
    second.url = "https://keep.example/sub";
    host.list = {FakeProfileHost::profile(1, "A"), second, FakeProfileHost::profile(3, "C")};
    host.currentId = 2;
    SubscriptionSaver saver;
    test::await(saver.save(host, kResponse));
    ASSERT_TRUE(test::spinUntil([&] { return host.list.size() == 1; }));
    const Profile& kept = host.list.first();
    EXPECT_EQ(kept.id, 2);
    EXPECT_EQ(kept.label, "Mine");
    EXPECT_EQ(kept.url, "https://keep.example/sub");
    EXPECT_EQ(kept.selectedMap, second.selectedMap);
    EXPECT_EQ(kept.subscriptionInfo->expire, 1893456000);
}

TEST(SubscriptionProfile, WithoutCurrentProfileTheFirstTakesItAndLosesItsSelections) {
    FakeProfileHost host;
    Profile first = FakeProfileHost::profile(1, "A");
    // This selection has to be dropped, whereas a profile that was already current keeps its own.
    first.selectedMap.insert("Proxy", "Old");
    host.list = {first, FakeProfileHost::profile(2, "B")};
    SubscriptionSaver saver;
    test::await(saver.save(host, kResponse));
    ASSERT_TRUE(test::spinUntil([&] { return host.list.size() == 1; }));
    EXPECT_EQ(host.list.first().id, 1);
    EXPECT_TRUE(host.list.first().selectedMap.isEmpty());
    // The host sets this itself when the saver puts a profile while none is current.
    EXPECT_EQ(host.currentId, 1);
}

TEST(SubscriptionProfile, TheSameTextIsSavedAgainOnlyWhenForcedOrWithoutCurrentProfile) {
    FakeProfileHost host;
    SubscriptionSaver saver;
    test::await(saver.save(host, kResponse));
    test::await(saver.save(host, kResponse));
    // Same text and a current profile: the second save never reached the host's saveFile.
    EXPECT_EQ(host.saves, 1);
    test::await(saver.save(host, kResponse, true));
    EXPECT_EQ(host.saves, 2);
    // The profile stays in the list and the text is still remembered, so the missing current id
    // alone brings about the third save.
    host.currentId.reset();
    test::await(saver.save(host, kResponse));
    EXPECT_EQ(host.saves, 3);
}

TEST(SubscriptionProfile, ARejectedTextChangesNothing) {
    FakeProfileHost host;
    host.list = {FakeProfileHost::profile(1, "A"), FakeProfileHost::profile(2, "B")};
    host.currentId = 1;
    host.rejectText = QStringLiteral("yaml: line 1: did not find expected key");
    SubscriptionSaver saver;
    EXPECT_THROW(test::await(saver.save(host, kResponse)), std::runtime_error);
    // What the failed save may have left queued is delivered: it changes nothing either.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(host.list.size(), 2);
    EXPECT_TRUE(host.applied.isEmpty());
    // A text that failed is not remembered; otherwise a second try with it would be skipped as a
    // repeat.
    EXPECT_FALSE(saver.lastSavedContent());
}

} // namespace
} // namespace velyn
