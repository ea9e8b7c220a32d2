/*
 * Checks a credential store kept in memory and a wrapper that falls back to memory when the
 * platform has no store. ScriptedStore plays the platform: its answer decides whether a call goes
 * on to kept or throws. Tests set the answer before the wrapper takes ownership, and inspect kept
 * and calls through a reference afterwards. CredentialStoreUnavailable switches the wrapper to
 * memory, while a plain CredentialStoreError goes on to the caller.
 */
#include "storage/credential_store.h"

#include "log_capture.h"
#include "support/async.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

using test::await;

// A platform store that answers as the test says.
class ScriptedStore final : public CredentialStore {
public:
    enum class Answer { works, unavailable, refuses };
    Answer answer = Answer::works;
    MemoryCredentialStore kept;
    int calls = 0;

    QCoro::Task<std::optional<QString>> read(const QString& key) override {
        check();
        co_return co_await kept.read(key);
    }
    QCoro::Task<void> write(const QString& key, const QString& secret) override {
        check();
        co_await kept.write(key, secret);
    }
    QCoro::Task<void> remove(const QString& key) override {
        check();
        co_await kept.remove(key);
    }

private:
    // Runs before kept is touched, so a failing call leaves it unchanged. The count goes up before
    // the throw, so failed calls are counted too.
    void check() {
        ++calls;
        if (answer == Answer::unavailable)
            throw CredentialStoreUnavailable(QStringLiteral("no secret service"));
        if (answer == Answer::refuses)
            throw CredentialStoreError(QStringLiteral("access denied"));
    }
};

TEST(MemoryCredentialStore, KeepsReplacesAndForgetsSecrets) {
    MemoryCredentialStore store;
    const QString key = QStringLiteral("velyn_auth_user");
    EXPECT_EQ(await(store.read(key)), std::nullopt);
    await(store.write(key, QStringLiteral("one")));
    await(store.write(key, QStringLiteral("two")));
    EXPECT_EQ(await(store.read(key)), QStringLiteral("two"));
    await(store.remove(key));
    // Removing a key that is already gone must succeed quietly.
    await(store.remove(key));
    EXPECT_EQ(await(store.read(key)), std::nullopt);
}

TEST(FailClosedCredentialStore, UsesThePlatformStoreWhileItWorks) {
    auto platform = std::make_unique<ScriptedStore>();
    // Taken before the move: moving the unique_ptr hands over ownership but leaves the object at
    // its address.
    ScriptedStore& scripted = *platform;
    FailClosedCredentialStore store(std::move(platform));
    await(store.write(QStringLiteral("k"), QStringLiteral("secret")));
    EXPECT_EQ(scripted.kept.secrets().value(QStringLiteral("k")), QStringLiteral("secret"));
    EXPECT_EQ(await(store.read(QStringLiteral("k"))), QStringLiteral("secret"));
    EXPECT_FALSE(store.keepsSecretsInMemory());
}

TEST(FailClosedCredentialStore, WithoutAPlatformStoreKeepsSecretsInMemoryAndSaysSoOnce) {
    test::LogCapture log;
    auto platform = std::make_unique<ScriptedStore>();
    ScriptedStore& scripted = *platform;
    scripted.answer = ScriptedStore::Answer::unavailable;
    FailClosedCredentialStore store(std::move(platform));

    await(store.write(QStringLiteral("k"), QStringLiteral("secret")));
    EXPECT_EQ(await(store.read(QStringLiteral("k"))), QStringLiteral("secret"));
    await(store.remove(QStringLiteral("k")));
    EXPECT_EQ(await(store.read(QStringLiteral("k"))), std::nullopt);

    // The write met the missing store and moved to memory. The later read, remove and read were
    // answered there, which is why calls stays at 1 and kept stays empty.
    EXPECT_TRUE(store.keepsSecretsInMemory());
    EXPECT_TRUE(scripted.kept.secrets().isEmpty());
    EXPECT_EQ(scripted.calls, 1); // not asked again once it turned out to be missing
    EXPECT_EQ(log.count(QStringLiteral("No credential store is available")), 1);
    // The closing quote is part of the pattern, so a logged "no secret service" does not match by
    // accident.
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("secret\"")));
}

TEST(FailClosedCredentialStore, AnotherFailureReachesTheCaller) {
    auto platform = std::make_unique<ScriptedStore>();
    platform->answer = ScriptedStore::Answer::refuses;
    FailClosedCredentialStore store(std::move(platform));
    EXPECT_THROW(await(store.write(QStringLiteral("k"), QStringLiteral("secret"))), CredentialStoreError);
    EXPECT_THROW(await(store.read(QStringLiteral("k"))), CredentialStoreError);
    // A refusal is no reason to fall back: the secret must not end up in memory while the caller
    // sees an error.
    EXPECT_FALSE(store.keepsSecretsInMemory());
}

} // namespace
} // namespace velyn
