#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace velyn {

// One operation in progress that several coroutines wait for: the first caller runs it, later callers
// wait for its end and see its failure too. Main thread only.
class SharedWait {
public:
    bool isRunning() const { return m_state && !m_state->done; }

    // Marks the operation as started; callers that come while it runs then wait().
    void begin() { m_state = std::make_shared<State>(); }

    void finish(std::exception_ptr failure = nullptr) {
        const auto state = m_state;
        if (!state || state->done) return;
        state->done = true;
        state->failure = std::move(failure);
        for (const auto waiter : std::exchange(state->waiters, {})) waiter.resume();
    }

    auto wait() const { return Awaiter{m_state}; }

private:
    struct State {
        bool done = false;
        std::exception_ptr failure;
        std::vector<std::coroutine_handle<>> waiters;
    };

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return !state || state->done; }
        void await_suspend(std::coroutine_handle<> waiter) { state->waiters.push_back(waiter); }
        void await_resume() const {
            if (state && state->failure) std::rethrow_exception(state->failure);
        }
    };

    std::shared_ptr<State> m_state;
};

} // namespace velyn
