/*
 * Builds the elements of providers on first use, keeps derived values current and drops
 * auto-disposed elements nobody observes. A notifier's change enters through `publishErased`,
 * which marks dependants, tells listeners and then lets `flush` recompute marked elements,
 * shallowest first; a recomputation with a different result publishes in turn. Watches link
 * elements both ways by raw pointer, and `m_alive` tells subscriptions whether the container still
 * stands. Disposal is queued by key and done later, from a zero-delay timer.
 */
#include "state/state_container.h"

#include "common/print.h"

#include <algorithm>
#include <stdexcept>

namespace velyn {

namespace detail {

ElementBase::ElementBase(ProviderContainer& container, ProviderKey key, QString name, Lifetime lifetime)
    : m_container(container)
    , m_key(std::move(key))
    , m_name(std::move(name))
    , m_lifetime(lifetime) {}

ElementBase::~ElementBase() = default;

// Goes over a copy, so a projection that touches the watcher list cannot upset the loop. Asking a
// projected watch also stores its new pick, so it is asked once per change: a stored pick of 1
// followed by 1 and then 2 marks the dependant only at the 2.
void ElementBase::markDependants() {
    const auto watchers = m_watchers;
    for (const auto& watch : watchers) {
        if (watch->changed())
            m_container.markDirty(*watch->dependant);
    }
}

void ElementBase::propagate() {
    m_container.flush();
}

Subscription ElementBase::addErasedListener(ListenerList::Listener listener) {
    const quint64 key = m_listeners.add(std::move(listener));
    ++m_listenerCount;
    // The counted listener makes disposal pass this element by, so `this` holds while the
    // container stands.
    return Subscription([this, key, alive = std::weak_ptr<void>(m_container.m_alive)] {
        if (alive.lock())
            removeListener(key);
    });
}

void ElementBase::removeListener(quint64 key) {
    if (!m_listeners.remove(key))
        return;
    --m_listenerCount;
    m_container.considerDisposal(*this);
}

// Marking comes before the listeners, so that a listener reading a derived provider finds the mark
// and gets a fresh value through `ensureFresh`.
void ElementBase::publishErased(const void* previous, const void* next) {
    markDependants();
    m_listeners.notifyReporting(previous, next, m_name);
    propagate();
}

namespace {
std::unique_ptr<NotifierCore> madeBy(const QString& providerName, std::unique_ptr<NotifierCore> notifier) {
    if (!notifier)
        throw std::logic_error("the factory of " + providerName.toStdString() + " made no notifier");
    return notifier;
}
} // namespace

NotifierElement::NotifierElement(ProviderContainer& container, ProviderKey key, QString name,
                                 Lifetime lifetime, std::unique_ptr<NotifierCore> notifier)
    : ElementBase(container, std::move(key), std::move(name), lifetime)
    , m_notifier(madeBy(this->name(), std::move(notifier)))
    , m_subscription(m_notifier->listenErased(
          [this](const void* previous, const void* next) { publishErased(previous, next); })) {}

NotifierElement::~NotifierElement() = default;

const void* NotifierElement::erasedValue() const {
    return m_notifier->erasedState();
}

DerivedElement::DerivedElement(ProviderContainer& container, ProviderKey key, QString name, Lifetime lifetime,
                               std::unique_ptr<DerivedResult> result)
    : ElementBase(container, std::move(key), std::move(name), lifetime)
    , m_result(std::move(result)) {}

DerivedElement::~DerivedElement() = default;

const void* DerivedElement::erasedValue() const {
    return m_result->value();
}

void DerivedElement::initialise() {
    refresh();
}

// Recomputes with an empty dependency list, which `Ref::addWatch` fills anew, so the watched
// inputs can differ from one run to the next. If the computation throws, the new watches go, the
// old ones return and the last result stands.
void DerivedElement::refresh() {
    ProviderContainer& owner = container();
    m_dirty = false;
    auto previousDependencies = std::exchange(m_dependencies, {});
    // While this is set, a read that comes back to this element makes `ensureFresh` throw instead
    // of recursing without end.
    m_computing = true;
    try {
        m_result->compute(owner, *this);
    } catch (...) {
        m_computing = false;
        owner.releaseWatches(m_dependencies);
        m_dependencies = std::move(previousDependencies);
        throw;
    }
    m_computing = false;
    // The old watches go only after the new ones are in place, so an input watched both times does
    // not look unobserved in between.
    owner.releaseWatches(previousDependencies);
    owner.updateDepth(*this);
    m_result->adopt([this](const void* previous, const void* next) { publishErased(previous, next); });
}

NotifierMaker::NotifierMaker(QString name, Lifetime lifetime, NotifierFactory factory)
    : m_name(std::move(name))
    , m_lifetime(lifetime)
    , m_factory(std::move(factory)) {}

NotifierMaker::~NotifierMaker() = default;

std::unique_ptr<ElementBase> NotifierMaker::createElement(ProviderContainer& container, ProviderKey key,
                                                          const std::any* override) const {
    const NotifierFactory& factory = override ? std::any_cast<const NotifierFactory&>(*override) : m_factory;
    return std::make_unique<NotifierElement>(container, std::move(key), m_name, m_lifetime,
                                             factory(container));
}

} // namespace detail

// Both ends hold the same `Watch` object, and `releaseWatches` finds it by pointer; watching one
// source twice makes two separate entries.
void Ref::addWatch(detail::ElementBase& source, std::function<bool()> changed) {
    auto watch = std::make_shared<detail::Watch>(detail::Watch{&source, &m_self, std::move(changed)});
    source.m_watchers.push_back(watch);
    m_self.m_dependencies.push_back(std::move(watch));
}

ProviderContainer::ProviderContainer(const std::vector<Override>& overrides) {
    for (const Override& override : overrides)
        m_overrides.insert_or_assign(override.origin(), override.factory());
    m_disposalTimer.setSingleShot(true);
    m_disposalTimer.setInterval(0);
    QObject::connect(&m_disposalTimer, &QTimer::timeout, [this] { disposeUnobserved(); });
}

ProviderContainer::~ProviderContainer() {
    // Outstanding subscriptions see the container gone and do nothing; the graph's raw links are not
    // followed any more, so the elements can go in any order.
    m_alive.reset();
    m_disposalTimer.stop();
    endWaiters();
    m_dirty.clear();
    m_elements.clear();
}

Subscription ProviderContainer::onEnd(std::function<void()> ended) {
    const quint64 key = m_nextEndKey++;
    m_endHandlers.emplace(key, std::move(ended));
    return Subscription([this, key, alive = std::weak_ptr<void>(m_alive)] {
        if (alive.lock())
            m_endHandlers.erase(key);
    });
}

void ProviderContainer::endWaiters() noexcept {
    // A waiter told of the end unwinds at once; one that starts to wait meanwhile is told in the next round.
    while (!m_endHandlers.empty()) {
        // The rising keys give registration order. Taking the whole map out lets a handler
        // register another without disturbing this loop.
        const auto handlers = std::exchange(m_endHandlers, {});
        for (const auto& [key, ended] : handlers) {
            try {
                ended();
            } catch (...) {
                reportUnhandledError(QStringLiteral("state container end"), std::current_exception());
            }
        }
    }
}

detail::ElementBase& ProviderContainer::elementFor(detail::ProviderKey key,
                                                   const detail::ElementMaker& maker) {
    if (const auto found = m_elements.find(key); found != m_elements.end())
        return *found->second;

    std::unique_ptr<detail::ElementBase> made = maker.createElement(*this, key, overrideFor(key.origin));
    detail::ElementBase& element = *made;
    // In the map before its first computation, so that a circular read finds this element
    // computing and fails rather than building it again. If that computation throws, the element
    // is taken out and the next use starts over.
    m_elements.emplace(key, std::move(made));
    try {
        element.initialise();
    } catch (...) {
        m_elements.erase(key);
        throw;
    }
    considerDisposal(element);
    return element;
}

const std::any* ProviderContainer::overrideFor(const void* origin) const {
    const auto found = m_overrides.find(origin);
    return found == m_overrides.end() ? nullptr : &found->second;
}

void ProviderContainer::markDirty(detail::ElementBase& element) {
    if (element.m_dirty)
        return;
    element.m_dirty = true;
    m_dirty.push_back(&element);
}

void ProviderContainer::flush() {
    // A change made by a listener or a recomputation during the loop only adds marks, which the
    // outer loop picks up.
    if (m_flushing)
        return;
    m_flushing = true;
    while (detail::ElementBase* next = takeShallowestDirty()) {
        // `refresh` clears the mark before it computes, so a provider that fails is reported and
        // not retried until it is marked again.
        try {
            next->refresh();
        } catch (...) {
            reportUnhandledError(QStringLiteral("recomputing ") + next->name(), std::current_exception());
        }
    }
    m_flushing = false;
}

// Inputs before their dependants: a provider is only recomputed once everything it watches is current.
detail::ElementBase* ProviderContainer::takeShallowestDirty() {
    std::erase_if(m_dirty, [](const detail::ElementBase* element) { return !element->m_dirty; });
    if (m_dirty.empty())
        return nullptr;
    const auto shallowest = std::min_element(
        m_dirty.begin(), m_dirty.end(), [](const auto* a, const auto* b) { return a->m_depth < b->m_depth; });
    detail::ElementBase* element = *shallowest;
    m_dirty.erase(shallowest);
    return element;
}

// A read during propagation (from a listener) must not see a value that is about to be recomputed.
void ProviderContainer::ensureFresh(detail::ElementBase& element) {
    if (element.m_computing)
        throw std::logic_error("circular dependency on " + element.name().toStdString());
    if (m_dirty.empty())
        return;
    // Inputs first: refreshing one may mark this element, so its own mark is looked at only
    // afterwards. The list is copied because a refresh on the way can replace it.
    const auto dependencies = element.m_dependencies;
    for (const auto& watch : dependencies)
        ensureFresh(*watch->source);
    if (element.m_dirty) {
        std::erase(m_dirty, &element);
        element.refresh();
    }
}

void ProviderContainer::releaseWatches(std::vector<std::shared_ptr<detail::Watch>>& watches) {
    for (const auto& watch : watches) {
        auto& sourceWatchers = watch->source->m_watchers;
        std::erase(sourceWatchers, watch);
        considerDisposal(*watch->source);
    }
    watches.clear();
}

// A notifier's element stays at depth 0. With one derived provider watching it, and a second
// watching both, the depths are 0, 1 and 2, so a change of the notifier recomputes the first
// before the second.
void ProviderContainer::updateDepth(detail::ElementBase& element) {
    int depth = 1;
    for (const auto& watch : element.m_dependencies)
        depth = std::max(depth, watch->source->m_depth + 1);
    element.m_depth = depth;
    raiseDependants(element);
}

// Stops at dependants that are deep enough: for an element at depth 2, a dependant at 2 moves to 3
// and its own dependants are checked in turn, while one at 5 stays.
void ProviderContainer::raiseDependants(detail::ElementBase& element) {
    for (const auto& watch : element.m_watchers) {
        if (watch->dependant->m_depth <= element.m_depth) {
            watch->dependant->m_depth = element.m_depth + 1;
            raiseDependants(*watch->dependant);
        }
    }
}

// Queues the key, not a pointer, as the element may be gone or observed again when the timer
// fires; `disposeUnobserved` looks again. During destruction `m_alive` is empty and nothing is
// queued.
void ProviderContainer::considerDisposal(detail::ElementBase& element) {
    if (element.m_lifetime != Lifetime::autoDispose || element.isObserved() || !m_alive)
        return;
    m_disposalCandidates.push_back(element.key());
    if (!m_disposalTimer.isActive())
        m_disposalTimer.start();
}

void ProviderContainer::disposeUnobserved() {
    while (!m_disposalCandidates.empty()) {
        const detail::ProviderKey key = std::move(m_disposalCandidates.back());
        m_disposalCandidates.pop_back();
        const auto found = m_elements.find(key);
        if (found == m_elements.end())
            continue;
        detail::ElementBase& element = *found->second;
        if (element.isObserved() || element.m_computing)
            continue;
        // Holding the element past the erase keeps `element` usable while its watches are released
        // below.
        const std::unique_ptr<detail::ElementBase> disposed = std::move(found->second);
        m_elements.erase(found);
        std::erase(m_dirty, &element);
        // What it watched may now be unobserved in turn; it joins the candidates of this same pass.
        releaseWatches(element.m_dependencies);
    }
}

} // namespace velyn
