/*
 * Pins down how a client identity turns a fake device, an in-memory store and a counting id source
 * into a user agent text, and how tracking parameters join a site address. Tests set the fakes
 * first and build the identity afterwards, because init() is where the device and store are
 * consulted. Without a hardware identifier, the store is what carries an id from one identity to
 * the next.
 */
#include "account/client_identity.h"
#include "fakes.h"
#include "storage/preferences.h"
#include "support/async.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace velyn {
namespace {

class ClientIdentityTest : public ::testing::Test {
protected:
    // The id source captures this, so an identity must not outlive its fixture. Ids count up
    // across all identities of one test: uuid-1, then uuid-2. Passing nullopt stands for an
    // unknown package version, printed as 0.
    ClientIdentity make(std::optional<QString> version = QStringLiteral("1.2.3")) {
        return ClientIdentity(
            device, store.opener(), [this] { return QStringLiteral("uuid-%1").arg(++uuids); },
            [version] { return version; });
    }

    test::FakeDevice device;
    test::MemoryStringPreferences store;
    int uuids = 0;
};

TEST_F(ClientIdentityTest, TheHardwareIdentifierGivesAStableShortDigestAndTheStoreIsUntouched) {
    device.identifier = QStringLiteral("A1B2-C3D4");
    device.version = 14;
    auto identity = make();
    test::await(identity.init());
    // Twelve hex digits are the first 6 of the 32 digest bytes.
    const QString expected = QString::fromLatin1(
        QCryptographicHash::hash("A1B2-C3D4", QCryptographicHash::Sha256).toHex().left(12));
    EXPECT_EQ(identity.userAgent(), "Velyn/1.2.3 (macOS 14) Device/" + expected);
    EXPECT_TRUE(store.values.isEmpty());
    EXPECT_EQ(store.writes, 0);

    test::await(identity.init()); // computed once per process
    EXPECT_EQ(device.identifierQueries, 1);
}

TEST_F(ClientIdentityTest, WithoutHardwareIdentifierAStoredRandomOneIsMadeOnceAndReused) {
    auto first = make();
    test::await(first.init());
    EXPECT_EQ(store.values.value(PreferenceKeys::deviceId), "uuid-1");
    EXPECT_EQ(first.deviceId(), ClientIdentity::shortDigest("uuid-1"));

    auto later = make();
    test::await(later.init());
    EXPECT_EQ(later.deviceId(), first.deviceId());
    // A count of 1 shows that the second identity read the stored id instead of asking for uuid-2.
    EXPECT_EQ(uuids, 1);
}

TEST_F(ClientIdentityTest, FailuresLeaveUnknownParts) {
    auto before = make(std::nullopt);
    EXPECT_EQ(before.userAgent(), "Velyn/0 (macOS) Device/unknown");

    // A fresh random id that cannot be saved is not shown, since the next start could not repeat
    // it.
    store.failWrites = true;
    auto unwritable = make();
    test::await(unwritable.init());
    EXPECT_EQ(unwritable.userAgent(), "Velyn/1.2.3 (macOS) Device/unknown");

    store.failOpen = true;
    device.version = 13;
    auto unopenable = make();
    test::await(unopenable.init());
    EXPECT_EQ(unopenable.userAgent(), "Velyn/1.2.3 (macOS 13) Device/unknown");
}

TEST(WithAppSrc, InsertsTheTrackingParametersBeforeTheFragment) {
    const QString tail = "src=app_macos&utm_source=app&utm_medium=client&utm_campaign=macos";
    EXPECT_EQ(withAppSrc("https://velyn.example/#plans"), "https://velyn.example/?" + tail + "#plans");
    EXPECT_EQ(withAppSrc("https://velyn.example/a?x=1#top"), "https://velyn.example/a?x=1&" + tail + "#top");
    EXPECT_EQ(withAppSrc("https://velyn.example/user/plans"), "https://velyn.example/user/plans?" + tail);
    // The src= inside the value of next is enough to leave this address unchanged.
    EXPECT_EQ(withAppSrc("https://velyn.example/?next=/a?src=x"), "https://velyn.example/?next=/a?src=x");
}

} // namespace
} // namespace velyn
