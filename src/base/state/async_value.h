#pragma once

#include "common/completer.h"
#include "common/lifetime.h"
#include "state/state_container.h"

#include <QCoroTask>

#include <exception>
#include <optional>

namespace velyn {

// The state of something that loads: still loading, loaded with a value, or failed (possibly still holding
// the value it had before the failure).
template <typename T> struct AsyncValue {
    using Value = T;

    std::optional<T> value;
    std::exception_ptr error;

    static AsyncValue loading() { return {}; }
    static AsyncValue data(T value) { return {std::move(value), nullptr}; }
    static AsyncValue failure(std::exception_ptr error) { return {std::nullopt, std::move(error)}; }
    // A failed reload that keeps the last value it had.
    static AsyncValue failed(std::exception_ptr error, std::optional<T> last) {
        return {std::move(last), std::move(error)};
    }

    bool isLoading() const { return !value && !error; }
    bool hasValue() const { return value.has_value(); }
    bool hasError() const { return static_cast<bool>(error); }

    // Failures compare as the same failure object.
    friend bool operator==(const AsyncValue&, const AsyncValue&) = default;
};

namespace detail {
// Keeps the provider observed (through the subscription) until the value has come; the container's end
// settles the wait with OwnerGone.
template <typename T>
QCoro::Task<T> awaitLoaded(Completer<T> loaded, [[maybe_unused]] Subscription subscription,
                           [[maybe_unused]] Subscription containerEnd) {
    co_return co_await loaded;
}
} // namespace detail

// The provider's value once it has loaded; its failure is rethrown. Does not wait when it has already
// loaded. The provider stays alive while this waits. A container that goes before the value has come ends
// the wait with OwnerGone, so that the waiting coroutines unwind rather than stay suspended for good.
template <typename P>
QCoro::Task<typename P::State::Value> loadedValue(ProviderContainer& container, const P& provider) {
    using T = typename P::State::Value;
    Completer<T> loaded;
    auto settle = [loaded](const AsyncValue<T>& value) mutable {
        if (value.hasValue())
            loaded.complete(*value.value);
        else if (value.hasError())
            loaded.completeError(value.error);
    };
    settle(container.read(provider));
    Subscription subscription;
    Subscription containerEnd;
    if (!loaded.isCompleted()) {
        subscription = container.listen(
            provider, [settle](const AsyncValue<T>&, const AsyncValue<T>& next) mutable { settle(next); });
        containerEnd = container.onEnd(
            [loaded]() mutable { loaded.completeError(std::make_exception_ptr(OwnerGone{})); });
    }
    return detail::awaitLoaded(std::move(loaded), std::move(subscription), std::move(containerEnd));
}

} // namespace velyn
