#pragma once

#include "models/ordered_map.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velyn {

// Whether a new state counts as the same as the previous one, so that listeners are not told.
//
// - Records, texts, numbers, enumerations and flags compare by value (operator==); two NaN values
//   compare unequal, so a NaN state always notifies.
// - Bounded lists (FixedList) compare by identity through their own operator==.
// - Plain lists, maps and sets have no value equality for the state container: every new list object
//   notifies, even with the same items. A C++ container held here is a value, so every state set is a
//   new object; it therefore always notifies. Nothing can change it in place, since the notifier only
//   hands it out read-only.
// Specialise this for another state type whose equality differs from operator==.
template <typename T> struct StateEquality {
    static bool same(const T& previous, const T& next) { return previous == next; }
};

namespace detail {
struct AlwaysNew {
    template <typename T> static bool same(const T&, const T&) { return false; }
};
} // namespace detail

template <typename T> struct StateEquality<QList<T>> : detail::AlwaysNew {};
template <typename K, typename V> struct StateEquality<QMap<K, V>> : detail::AlwaysNew {};
template <typename K, typename V> struct StateEquality<QHash<K, V>> : detail::AlwaysNew {};
template <typename T> struct StateEquality<QSet<T>> : detail::AlwaysNew {};
template <typename K, typename V> struct StateEquality<OrderedMap<K, V>> : detail::AlwaysNew {};
template <typename T, typename A> struct StateEquality<std::vector<T, A>> : detail::AlwaysNew {};
template <typename K, typename V, typename C, typename A>
struct StateEquality<std::map<K, V, C, A>> : detail::AlwaysNew {};
template <typename K, typename V, typename H, typename E, typename A>
struct StateEquality<std::unordered_map<K, V, H, E, A>> : detail::AlwaysNew {};
template <typename T, typename C, typename A> struct StateEquality<std::set<T, C, A>> : detail::AlwaysNew {};

// Ends a listener's registration when it goes out of scope. Outliving the notifier is harmless.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel)
        : m_cancel(std::move(cancel)) {}
    ~Subscription() { cancel(); }
    Subscription(Subscription&& other) noexcept
        : m_cancel(std::exchange(other.m_cancel, {})) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, {});
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    void cancel() {
        if (auto cancelNow = std::exchange(m_cancel, {}))
            cancelNow();
    }

private:
    std::function<void()> m_cancel;
};

// Holds one piece of state and tells its listeners of a new state only when it differs from the previous
// one (updateShouldNotify). Changes replace the whole state; a change is made by setting a new state or by
// transforming the current one. Main thread only.
template <typename T> class Notifier {
public:
    using Listener = std::function<void(const T& previous, const T& next)>;

    explicit Notifier(T initial = T{})
        : m_state(std::move(initial))
        , m_listeners(std::make_shared<Listeners>()) {}
    virtual ~Notifier() = default;
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    const T& state() const { return m_state; }

    void setState(T next) {
        T previous = std::exchange(m_state, std::move(next));
        if (updateShouldNotify(previous, m_state))
            notify(previous);
    }

    // `transform` takes the current state and yields the new one. When it yields std::optional<T>, an
    // empty result keeps the state as it is and tells nobody.
    template <typename Transform> void update(Transform&& transform) {
        using Result = std::invoke_result_t<Transform&, const T&>;
        if constexpr (std::is_same_v<std::remove_cvref_t<Result>, std::optional<T>>) {
            std::optional<T> next = std::invoke(transform, std::as_const(m_state));
            if (next)
                setState(std::move(*next));
        } else {
            setState(std::invoke(transform, std::as_const(m_state)));
        }
    }

    virtual bool updateShouldNotify(const T& previous, const T& next) const {
        return !StateEquality<T>::same(previous, next);
    }

    // The listener hears every later notifying change, with the previous and the new state.
    [[nodiscard]] Subscription listen(Listener listener) {
        const quint64 key = ++m_nextKey;
        m_listeners->emplace_back(key, std::make_shared<Listener>(std::move(listener)));
        std::weak_ptr<Listeners> weak = m_listeners;
        return Subscription([weak, key] {
            if (const auto listeners = weak.lock()) {
                std::erase_if(*listeners, [key](const auto& entry) { return entry.first == key; });
            }
        });
    }

private:
    using Listeners = std::vector<std::pair<quint64, std::shared_ptr<Listener>>>;

    void notify(const T& previous) {
        // A listener may set the state again or (un)subscribe; work on a snapshot and skip listeners
        // cancelled meanwhile. The state handed out is copied, since a nested change replaces m_state.
        const Listeners snapshot = *m_listeners;
        const T next = m_state;
        for (const auto& [key, listener] : snapshot) {
            const bool stillListening =
                std::any_of(m_listeners->begin(), m_listeners->end(),
                            [key = key](const auto& entry) { return entry.first == key; });
            if (stillListening)
                (*listener)(previous, next);
        }
    }

    T m_state;
    std::shared_ptr<Listeners> m_listeners;
    quint64 m_nextKey = 0;
};

} // namespace velyn
