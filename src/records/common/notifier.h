#pragma once

#include "models/ordered_map.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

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

namespace detail {

// The listeners of one piece of state, whatever its type: a listener gets pointers to the previous and the
// next state. Notifier<T> and the state container's elements keep theirs here, so that registering and
// telling listeners is compiled once (notifier.cpp) rather than for every state type in every unit.
class ListenerList {
public:
    using Listener = std::function<void(const void* previous, const void* next)>;

    ListenerList();
    ~ListenerList();
    ListenerList(const ListenerList&) = delete;
    ListenerList& operator=(const ListenerList&) = delete;

    // Registers a listener; the subscription ends the registration, harmlessly once the list is gone.
    [[nodiscard]] Subscription subscribe(Listener listener);

    // Registers a listener under a key of its own, for a holder that ends registrations itself.
    quint64 add(Listener listener);
    // Whether the key was registered (and is not any more).
    bool remove(quint64 key);

    // Tells the listeners registered now. A listener may change the state or (un)subscribe: the list is
    // taken as it is now, and a listener cancelled meanwhile is skipped.
    void notify(const void* previous, const void* next) const;
    // The same, but a listener's failure is reported (as a failure of "a listener of <owner>") and the
    // remaining listeners are still told.
    void notifyReporting(const void* previous, const void* next, const QString& owner) const;

private:
    using Entries = std::vector<std::pair<quint64, std::shared_ptr<Listener>>>;
    template <typename Call> void forEachListening(Call&& call) const;

    std::shared_ptr<Entries> m_entries;
    quint64 m_nextKey = 0;
};

// What a notifier is apart from its state's type: its listeners, and its state reached without the type.
// The state container relays every notifier's changes through this, so that relaying is compiled once.
class NotifierCore {
public:
    virtual ~NotifierCore();
    NotifierCore(const NotifierCore&) = delete;
    NotifierCore& operator=(const NotifierCore&) = delete;

    // The present state, as the notifier's own state type.
    virtual const void* erasedState() const = 0;

    // The listener gets pointers to the previous and the new state.
    [[nodiscard]] Subscription listenErased(ListenerList::Listener listener) {
        return m_listeners.subscribe(std::move(listener));
    }

protected:
    NotifierCore() = default;
    void notifyErased(const void* previous, const void* next) const { m_listeners.notify(previous, next); }

private:
    ListenerList m_listeners;
};

} // namespace detail

// Holds one piece of state and tells its listeners of a new state only when it differs from the previous
// one (updateShouldNotify). Changes replace the whole state; a change is made by setting a new state or by
// transforming the current one. Main thread only.
template <typename T> class Notifier : public detail::NotifierCore {
public:
    using Listener = std::function<void(const T& previous, const T& next)>;

    explicit Notifier(T initial = T{})
        : m_state(std::move(initial)) {}

    const T& state() const { return m_state; }
    const void* erasedState() const final { return &m_state; }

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
        return listenErased([listener = std::move(listener)](const void* previous, const void* next) {
            listener(*static_cast<const T*>(previous), *static_cast<const T*>(next));
        });
    }

private:
    void notify(const T& previous) {
        // The state handed out is copied, since a listener's nested change replaces m_state.
        const T next = m_state;
        notifyErased(&previous, &next);
    }

    T m_state;
};

} // namespace velyn
