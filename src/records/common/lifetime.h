#pragma once

#include <exception>
#include <memory>

namespace velyn {

// The lifetime rule of this program: work that outlives the call that started it (debounced, throttled,
// delayed or detached work, and every coroutine that waits) is either owned by the object it touches, and
// ends with it, or checks that object's lifetime before touching it again:
//
//     const LifetimeWatch alive = m_lifetime.watch(); // before the first wait
//     const QString text = co_await reading;
//     alive.check();                                  // after each wait that is followed by `this`
//
// Thrown by `check` into a coroutine whose owner was destroyed while it waited. It unwinds the coroutine and
// every caller up to the detached start (`runDetached` drops it quietly) without touching the owner. It is
// not a std::exception, so handlers of real failures let it pass; a `catch (...)` that touches its owner
// must first let it through with `rethrowIfOwnerGone`.
struct OwnerGone final {};

// True when `failure` is an OwnerGone.
bool isOwnerGone(const std::exception_ptr& failure) noexcept;
// Rethrows the current exception when it is an OwnerGone; call it first thing in a `catch (...)`.
void rethrowIfOwnerGone();

// A copyable view of an owner's lifetime, taken before a wait and checked after it.
class LifetimeWatch {
public:
    bool alive() const noexcept { return !m_token.expired(); }
    // Throws OwnerGone when the owner has gone.
    void check() const {
        if (!alive())
            throw OwnerGone{};
    }

private:
    friend class OwnerLifetime;
    explicit LifetimeWatch(std::weak_ptr<const int> token)
        : m_token(std::move(token)) {}
    std::weak_ptr<const int> m_token;
};

// The owner's side. Declare it as the owner's last member (or end it first thing in the destructor), so that
// it ends before anything a resumed coroutine could touch.
class OwnerLifetime {
public:
    OwnerLifetime() = default;
    OwnerLifetime(const OwnerLifetime&) = delete;
    OwnerLifetime& operator=(const OwnerLifetime&) = delete;

    LifetimeWatch watch() const { return LifetimeWatch(m_token); }
    // Ends the lifetime ahead of the owner's destruction; every watch reports the owner gone from now on.
    void end() noexcept { m_token.reset(); }

private:
    std::shared_ptr<const int> m_token = std::make_shared<const int>(0);
};

} // namespace velyn
