/*
 * Implements the state changes that need more than a plain `setState`. The list and map operations
 * hand `update` a function that yields a changed copy, or nothing when there is nothing to change.
 * `Loading` instead combines a start time with a cancellable timer.
 */
#include "state/notifiers.h"

#include "common/clock.h"

#include <QTimer>

#include <algorithm>

namespace velyn {

qint64 Counter::add() {
    const qint64 before = state();
    setState(before + 1);
    return before;
}

void Providers::setProvider(const std::optional<ExternalProvider>& provider) {
    if (!provider)
        return;
    update([&](const QList<ExternalProvider>& providers) -> std::optional<QList<ExternalProvider>> {
        const auto found =
            std::find_if(providers.begin(), providers.end(),
                         [&](const ExternalProvider& entry) { return entry.name == provider->name; });
        if (found == providers.end())
            return std::nullopt;
        QList<ExternalProvider> next = providers;
        // Writing to the copy detaches it, so readers of the old list keep their values.
        next[found - providers.begin()] = *provider;
        return next;
    });
}

void DelayDataSource::setDelay(const Delay& delay) {
    setDelays({delay});
}

void DelayDataSource::setDelays(const QList<Delay>& delays) {
    update([&](const DelayMap& current) -> std::optional<DelayMap> {
        std::optional<DelayMap> next;
        for (const Delay& delay : delays) {
            // Compares with the batch's own copy once there is one: with 50 stored, a batch of 80
            // then 50 must end at 50, but against `current` the second would be skipped.
            const DelayMap& now = next ? *next : current;
            const auto* byName = now.find(delay.url);
            const auto* stored = byName ? byName->find(delay.name) : nullptr;
            // A missing entry counts as no value, so recording no value for an unknown node
            // changes nothing.
            if ((stored ? *stored : std::nullopt) == delay.value)
                continue;
            if (!next)
                next = current;
            // The first change of an address copies its inner map; the batch's later ones change that copy.
            (*next)[delay.url].insert(delay.name, delay.value);
        }
        return next;
    });
}

Loading::Loading(bool initial, std::chrono::milliseconds minimumVisible)
    : Notifier(initial)
    , m_minimumVisible(minimumVisible) {}

// Destroying `m_pendingStops` also drops the timers whose callbacks hold `this`.
Loading::~Loading() = default;

void Loading::start() {
    m_pendingStops.reset();
    m_startedAt = Clock::instance().nowMillis();
    setState(true);
}

void Loading::stop() {
    if (!m_startedAt) {
        setState(false);
        return;
    }
    const qint64 elapsed = Clock::instance().nowMillis() - *m_startedAt;
    if (elapsed >= m_minimumVisible.count()) {
        setState(false);
        return;
    }
    if (!m_pendingStops)
        m_pendingStops = std::make_unique<QObject>();
    // With a minimum of 1000 ms, a stop after 300 ms waits another 700.
    QTimer::singleShot(std::chrono::milliseconds(m_minimumVisible.count() - elapsed), m_pendingStops.get(),
                       [this, startedAt = *m_startedAt] {
                           if (m_startedAt == startedAt)
                               setState(false);
                       });
}

} // namespace velyn
