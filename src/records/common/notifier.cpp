/*
 * Keeps listeners in registration order under unique keys and calls them from a copy of the list,
 * so that a listener can change the registrations while a round is running.
 */
#include "common/notifier.h"

#include "common/print.h"

#include <algorithm>

namespace velyn::detail {

ListenerList::ListenerList()
    : m_entries(std::make_shared<Entries>()) {}

ListenerList::~ListenerList() = default;

Subscription ListenerList::subscribe(Listener listener) {
    const quint64 key = add(std::move(listener));
    // A weak pointer lets the subscription outlive the list without keeping its entries alive.
    std::weak_ptr<Entries> weak = m_entries;
    return Subscription([weak, key] {
        if (const auto entries = weak.lock())
            std::erase_if(*entries, [key](const auto& entry) { return entry.first == key; });
    });
}

quint64 ListenerList::add(Listener listener) {
    // Keys start at 1 and are not reused after a removal, so an old key cannot end a newer
    // registration.
    const quint64 key = ++m_nextKey;
    m_entries->emplace_back(key, std::make_shared<Listener>(std::move(listener)));
    return key;
}

bool ListenerList::remove(quint64 key) {
    return std::erase_if(*m_entries, [key](const auto& entry) { return entry.first == key; }) > 0;
}

template <typename Call> void ListenerList::forEachListening(Call&& call) const {
    // Work on a snapshot (a listener may (un)subscribe) and skip listeners cancelled meanwhile.
    const Entries snapshot = *m_entries;
    // The snapshot shares ownership of each listener, so one that cancels itself is not destroyed
    // during its own call. Listeners added during the round wait for the next one.
    for (const auto& [key, listener] : snapshot) {
        const bool stillListening =
            std::any_of(m_entries->begin(), m_entries->end(),
                        [key = key](const auto& entry) { return entry.first == key; });
        if (stillListening)
            call(*listener);
    }
}

void ListenerList::notify(const void* previous, const void* next) const {
    // An exception from a listener leaves the loop here, and those after it are not told.
    forEachListening([&](const Listener& listener) { listener(previous, next); });
}

void ListenerList::notifyReporting(const void* previous, const void* next, const QString& owner) const {
    forEachListening([&](const Listener& listener) {
        try {
            listener(previous, next);
        } catch (...) {
            reportUnhandledError(QStringLiteral("a listener of ") + owner, std::current_exception());
        }
    });
}

NotifierCore::~NotifierCore() = default;

} // namespace velyn::detail
