#pragma once

#include "common/completer.h"
#include "providers/state_container.h"

#include <QCoroTask>

#include <exception>
#include <optional>

namespace velyn {

// The state of something that loads: still loading, loaded with a value, or failed.
template <typename T> struct AsyncValue {
    using Value = T;

    std::optional<T> value;
    std::exception_ptr error;

    static AsyncValue loading() { return {}; }
    static AsyncValue data(T value) { return {std::move(value), nullptr}; }
    static AsyncValue failure(std::exception_ptr error) { return {std::nullopt, std::move(error)}; }

    bool isLoading() const { return !value && !error; }
    bool hasValue() const { return value.has_value(); }
    bool hasError() const { return static_cast<bool>(error); }

    // Failures compare as the same failure object.
    friend bool operator==(const AsyncValue&, const AsyncValue&) = default;
};

// The provider's value once it has loaded; its failure is rethrown. Does not wait when it has already
// loaded. The provider stays alive while this waits.
template <typename P>
QCoro::Task<typename P::State::Value> loadedValue(ProviderContainer& container, P provider) {
    using T = typename P::State::Value;
    const AsyncValue<T> now = container.read(provider);
    if (now.hasValue())
        co_return *now.value;
    if (now.hasError())
        std::rethrow_exception(now.error);

    Completer<T> loaded;
    const Subscription subscription =
        container.listen(provider, [loaded](const AsyncValue<T>&, const AsyncValue<T>& next) mutable {
            if (next.hasValue())
                loaded.complete(*next.value);
            else if (next.hasError())
                loaded.completeError(next.error);
        });
    co_return co_await loaded;
}

} // namespace velyn
