/*
 * Checks how a list of key bindings becomes registered hot keys, and how a key press reaches the
 * matching controller action. The fake backend finishes each step after a delay, and the fake
 * controller notes which update was asked for. A change is handed over without waiting, so each
 * test awaits settled() before it reads what the backend holds.
 */
#include "desktop/hotkey_manager.h"

#include "qt_print.h"
#include "support/async.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

using velyn::HotAction;
using velyn::HotKeyAction;
using velyn::KeyboardModifier;
using velyn::test::await;
using velyn::test::spinUntil;
using namespace std::chrono_literals;

namespace {

// Registers after a short delay, so that overlapping runs really overlap.
class FakeHotKeyBackend final : public velyn::HotKeyBackend {
public:
    QCoro::Task<void> unregisterAll() override {
        ++calls;
        co_await QCoro::sleepFor(delay);
        // The list is emptied after the delay, not at the call. Runs that were allowed to overlap
        // would therefore leave stale or missing keys behind, which the tests can see.
        registered.clear();
    }
    QCoro::Task<void> registerHotKey(const velyn::HotKeyRegistration& registration) override {
        // The argument is a reference and the caller's object may be gone once this coroutine
        // resumes, so it is copied before the first suspension.
        const velyn::HotKeyRegistration copy = registration;
        ++calls;
        co_await QCoro::sleepFor(delay);
        registered << copy;
    }

    QList<QPair<int, QList<KeyboardModifier>>> keys() const {
        QList<QPair<int, QList<KeyboardModifier>>> out;
        for (const auto& r : registered)
            out << qMakePair(r.usageCode, r.modifiers);
        return out;
    }

    std::chrono::milliseconds delay{5};
    int calls = 0;
    QList<velyn::HotKeyRegistration> registered;
};

class FakeHotKeyController final : public velyn::HotKeyController {
public:
    QCoro::Task<void> updateStart() override { return note("start"); }
    QCoro::Task<void> updateVisible() override { return note("view"); }
    QCoro::Task<void> updateMode() override { return note("mode"); }
    QCoro::Task<void> updateSystemProxy() override { return note("proxy"); }
    QCoro::Task<void> updateTun() override { return note("tun"); }
    QStringList calls;

private:
    QCoro::Task<void> note(const char* what) {
        calls << QString::fromLatin1(what);
        co_return;
    }
};

// The modifiers go into a set, so their order and repeats make no difference. A key of nullopt
// stands for a binding without a key.
HotKeyAction binding(HotAction action, std::optional<qint64> key,
                     std::initializer_list<KeyboardModifier> modifiers) {
    HotKeyAction a;
    a.action = action;
    a.key = key;
    for (const auto m : modifiers)
        a.modifiers.insert(m);
    return a;
}

// The manager is declared last because it is given the backend, the controller and a lambda that
// uses nextId: they are built before it and destroyed after it.
struct HotKeyFixture {
    FakeHotKeyBackend backend;
    FakeHotKeyController controller;
    int nextId = 0;
    velyn::HotKeyManager manager{backend, controller,
                                 [this] { return QStringLiteral("id-%1").arg(++nextId); }};
};

} // namespace

TEST(HotKeyManager, RegistersOnlyBindingsWithKeyAndModifiers) {
    HotKeyFixture f;
    // The view binding lacks modifiers and the mode binding lacks a key, so keys 4 and 23 are the
    // two that remain.
    f.manager.onHotKeyActionsChanged(
        {binding(HotAction::start, 4, {KeyboardModifier::meta, KeyboardModifier::alt}),
         binding(HotAction::view, 5, {}), binding(HotAction::mode, std::nullopt, {KeyboardModifier::control}),
         binding(HotAction::tun, 23, {KeyboardModifier::shift})});
    await(f.manager.settled());
    ASSERT_EQ(f.backend.registered.size(), 2);
    EXPECT_EQ(f.backend.keys(),
              (QList<QPair<int, QList<KeyboardModifier>>>{
                  {4, {KeyboardModifier::meta, KeyboardModifier::alt}}, {23, {KeyboardModifier::shift}}}));
    for (const auto& r : f.backend.registered)
        EXPECT_TRUE(r.systemWide);

    // Calling the stored callbacks plays the key presses. Entry 1 is the tun binding, since the
    // two incomplete ones left no gap.
    f.backend.registered[0].onKeyDown();
    f.backend.registered[1].onKeyDown();
    ASSERT_TRUE(spinUntil([&] { return f.controller.calls.size() == 2; }, 1s));
    EXPECT_EQ(f.controller.calls, (QStringList{"start", "tun"}));
}

TEST(HotKeyManager, UnchangedListChangesNothingAChangedOneReRegistersAllAnew) {
    HotKeyFixture f;
    const QList<HotKeyAction> list{
        binding(HotAction::start, 4, {KeyboardModifier::meta}),
        binding(HotAction::proxy, 19, {KeyboardModifier::alt, KeyboardModifier::shift})};
    f.manager.onHotKeyActionsChanged(list);
    await(f.manager.settled());
    const int callsAfterFirst = f.backend.calls;

    QList<HotKeyAction> same = list;
    same[1].modifiers = {KeyboardModifier::shift, KeyboardModifier::alt}; // a set: the same binding
    f.manager.onHotKeyActionsChanged(same);
    await(f.manager.settled());
    EXPECT_EQ(f.backend.calls, callsAfterFirst);

    f.manager.onHotKeyActionsChanged({list[1], list[0]}); // another order is a change
    await(f.manager.settled());
    EXPECT_GT(f.backend.calls, callsAfterFirst);
    QStringList ids;
    for (const auto& r : f.backend.registered)
        ids << r.identifier;
    // The first list used id-1 and id-2. Starting at id-3 also shows that the unchanged list drew
    // no identifiers.
    EXPECT_EQ(ids, (QStringList{"id-3", "id-4"})); // new identifiers for every binding
}

TEST(HotKeyManager, QuickChangesEndWithExactlyTheLatestSet) {
    HotKeyFixture f;
    f.backend.delay = 20ms;
    // The event loop does not run between these three calls, so the later changes arrive while the
    // first is still unfinished.
    f.manager.onHotKeyActionsChanged({binding(HotAction::start, 4, {KeyboardModifier::meta})});
    f.manager.onHotKeyActionsChanged({binding(HotAction::view, 5, {KeyboardModifier::meta}),
                                      binding(HotAction::mode, 6, {KeyboardModifier::meta})});
    f.manager.onHotKeyActionsChanged({binding(HotAction::tun, 7, {KeyboardModifier::control})});
    await(f.manager.settled());
    // Comparing the whole list catches leftovers of the earlier sets as well as a key registered
    // twice.
    EXPECT_EQ(f.backend.keys(),
              (QList<QPair<int, QList<KeyboardModifier>>>{{7, {KeyboardModifier::control}}}));
}
