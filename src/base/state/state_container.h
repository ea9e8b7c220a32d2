#pragma once

#include "common/notifier.h"
#include "common/print.h"
#include "models/record.h"

#include <QString>
#include <QTimer>

#include <any>
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

// The state container: every piece of run-time and settings state lives here, as typed providers.
//
// - A notifier provider (`NotifierProvider<N>`) holds one `Notifier<T>`-based object; its state changes only
//   through the notifier's operations (`setState`, `update`, or its own such as `Logs::addLog`).
// - A derived provider (`Provider<T>`) is computed from other providers; it is recomputed when an input it
//   watched changes (wholly, or through a projection whose result changed), and tells its own dependants
//   and listeners only when its new result differs from the previous one.
// - A family (`NotifierFamily<N, Arg>`, `ProviderFamily<T, Arg>`) makes one provider per argument:
//   `loadingProvider(LoadingTag::proxies)`.
//
// Equality: a notifier's new state counts as a change by the notifier base's rule (`StateEquality`: records
// by value, plain collections always new, bounded lists by identity). A derived result and a projection
// are compared by value (operator==): they are computed anew each time, so identity means nothing there.
//
// Lifetime: a provider is built on first use. A `Lifetime::kept` provider then lives as long as the
// container. A `Lifetime::autoDispose` provider is dropped once nothing observes it (no listener, no
// derived provider watching it); the check runs on the next turn of the event loop, so a value or notifier
// just read stays usable until control returns there. The next use builds it again from its initial value.
//
// Propagation is synchronous and glitch-free: by the time a setter returns, every affected derived
// provider has been recomputed, inputs before dependants, each at most once per change, and a listener
// never sees a derived value computed from a mix of old and new inputs.
//
// Everything runs on the thread that made the container (the main thread).

namespace velyn {

class ProviderContainer;
class Ref;
template <typename T> class DerivedRef;

enum class Lifetime { kept, autoDispose };

// The state type a notifier class holds.
template <typename N> using NotifierState = std::remove_cvref_t<decltype(std::declval<const N&>().state())>;

// Replaces how one provider (or every member of one family) is built: start values at start-up, stand-ins
// in tests. Made by the providers' `overrideWith` / `overrideWithValue`.
class Override {
public:
    Override(const void* origin, std::any factory)
        : m_origin(origin)
        , m_factory(std::move(factory)) {}

    const void* origin() const { return m_origin; }
    const std::any& factory() const { return m_factory; }

private:
    const void* m_origin;
    std::any m_factory;
};

namespace detail {

// A family member's argument, boxed so that all members share one key space.
class FamilyArg {
public:
    virtual ~FamilyArg() = default;
    // Only ever asked against an argument of the same family, hence of the same type.
    virtual bool less(const FamilyArg& other) const = 0;
};

template <typename Arg> class BoxedArg final : public FamilyArg {
public:
    explicit BoxedArg(Arg value)
        : m_value(std::move(value)) {}
    bool less(const FamilyArg& other) const override {
        return m_value < static_cast<const BoxedArg&>(other).m_value;
    }

private:
    Arg m_value;
};

// Identifies one provider in the container: its declaration, and for a family member the argument.
struct ProviderKey {
    const void* origin = nullptr;
    std::shared_ptr<const FamilyArg> arg;

    friend bool operator<(const ProviderKey& a, const ProviderKey& b) {
        if (a.origin != b.origin)
            return std::less<const void*>{}(a.origin, b.origin);
        if (!a.arg || !b.arg)
            return !a.arg && b.arg;
        return a.arg->less(*b.arg);
    }
};

class ElementBase;

// One dependence of a derived provider on another one.
struct Watch {
    ElementBase* source = nullptr;
    ElementBase* dependant = nullptr;
    // Whether the source's new value changes what the dependant saw (always, unless through a projection).
    std::function<bool()> changed;
};

// The container's record of one built provider: its place in the dependence graph, its value (with the
// type erased: the typed fronts below cast it back) and its observers. The kinds of element are not
// templates, so that what the container does with a provider is compiled once, not per state type.
class ElementBase {
public:
    ElementBase(ProviderContainer& container, ProviderKey key, QString name, Lifetime lifetime);
    virtual ~ElementBase();
    ElementBase(const ElementBase&) = delete;
    ElementBase& operator=(const ElementBase&) = delete;

    const QString& name() const { return m_name; }
    const ProviderKey& key() const { return m_key; }

    // The present value, of the provider's state type.
    virtual const void* erasedValue() const = 0;

    // Registering a listener keeps the provider alive until the subscription ends.
    Subscription addErasedListener(ListenerList::Listener listener);

protected:
    ProviderContainer& container() const { return m_container; }

    // Marks the dependants whose view of this provider changed, tells the listeners (a listener's failure is
    // reported, the others are still told; a listener may change state or (un)subscribe) and then lets the
    // change run through the graph.
    void publishErased(const void* previous, const void* next);

    // Derived elements: compute the first value, and recompute when marked.
    virtual void initialise() {}
    virtual void refresh() {}

private:
    friend class velyn::ProviderContainer;
    friend class velyn::Ref;
    friend class DerivedElement;

    bool isObserved() const { return !m_watchers.empty() || m_listenerCount > 0; }

    void markDependants();
    // Recomputes what was marked, unless a recomputation is already under way further up.
    void propagate();
    void removeListener(quint64 key);

    ProviderContainer& m_container;
    ProviderKey m_key;
    QString m_name;
    Lifetime m_lifetime;
    std::vector<std::shared_ptr<Watch>> m_watchers;     // derived providers watching this one
    std::vector<std::shared_ptr<Watch>> m_dependencies; // what this one watches
    ListenerList m_listeners;
    int m_listenerCount = 0;
    int m_depth = 0; // greater than the depth of everything it watches
    bool m_dirty = false;
    bool m_computing = false;
};

template <typename T> const T& valueOf(const ElementBase& element) {
    return *static_cast<const T*>(element.erasedValue());
}

// `onChange(previous, next)`, with the values cast back to T.
template <typename T, typename F> Subscription listenTo(ElementBase& element, F&& onChange) {
    return element.addErasedListener(
        [onChange = std::forward<F>(onChange)](const void* previous, const void* next) mutable {
            onChange(*static_cast<const T*>(previous), *static_cast<const T*>(next));
        });
}

// The element of a notifier provider: owns the notifier and relays its changes.
class NotifierElement final : public ElementBase {
public:
    // Fails (naming the provider) when the factory made no notifier.
    NotifierElement(ProviderContainer& container, ProviderKey key, QString name, Lifetime lifetime,
                    std::unique_ptr<NotifierCore> notifier);
    ~NotifierElement() override;

    const void* erasedValue() const override;
    NotifierCore& notifier() { return *m_notifier; }

private:
    std::unique_ptr<NotifierCore> m_notifier;
    Subscription m_subscription; // declared last: ends before the notifier goes
};

// A derived provider's computation and results, the part of its element that depends on the result's type.
class DerivedResult {
public:
    virtual ~DerivedResult() = default;

    // The present result; there is one once the first computation has been adopted.
    virtual const void* value() const = 0;
    // Runs the computation; its result waits to be adopted.
    virtual void compute(ProviderContainer& container, ElementBase& self) = 0;
    // Takes the waiting result, and calls `publish(previous, next)` unless that changes nothing for the
    // observers (it is the first result, or equals the present one).
    virtual void adopt(const std::function<void(const void*, const void*)>& publish) = 0;

protected:
    DerivedResult() = default;
    DerivedResult(const DerivedResult&) = default;
    DerivedResult& operator=(const DerivedResult&) = default;
};

class DerivedElement final : public ElementBase {
public:
    DerivedElement(ProviderContainer& container, ProviderKey key, QString name, Lifetime lifetime,
                   std::unique_ptr<DerivedResult> result);
    ~DerivedElement() override;

    const void* erasedValue() const override;

protected:
    void initialise() override;
    void refresh() override;

private:
    std::unique_ptr<DerivedResult> m_result;
};

// What the container builds a provider's element with: the provider declaration (or, for a family member,
// the member, which asks its family). Not a template: finding or building an element does not depend on the
// provider's type, and the typed part (the factory or the computation) is compiled in the unit that defines
// the provider, where its virtual functions are emitted, not in every unit that reads it.
class ElementMaker {
public:
    virtual std::unique_ptr<ElementBase> createElement(ProviderContainer& container, ProviderKey key,
                                                       const std::any* override) const = 0;

protected:
    ElementMaker() = default;
    ElementMaker(const ElementMaker&) = default;
    ElementMaker& operator=(const ElementMaker&) = default;
    ~ElementMaker() = default;
};

// The same for every member of a family, given the member's name and argument.
template <typename Arg> class FamilyElementMaker {
public:
    virtual std::unique_ptr<ElementBase> createElement(ProviderContainer& container, ProviderKey key,
                                                       QString memberName, const Arg& arg,
                                                       const std::any* override) const = 0;

protected:
    FamilyElementMaker() = default;
    ~FamilyElementMaker() = default;
};

// Makes a notifier, whatever its class.
using NotifierFactory = std::function<std::unique_ptr<NotifierCore>(ProviderContainer&)>;

// What a notifier provider is apart from its notifier's class: its name, lifetime and factory, and the
// building of its element. A start value or stand-in given by an override is a factory of the same kind.
class NotifierMaker : public ElementMaker {
public:
    const QString& name() const { return m_name; }
    Lifetime lifetime() const { return m_lifetime; }

protected:
    NotifierMaker(QString name, Lifetime lifetime, NotifierFactory factory);
    ~NotifierMaker();
    NotifierMaker(const NotifierMaker&) = delete;
    NotifierMaker& operator=(const NotifierMaker&) = delete;

private:
    std::unique_ptr<ElementBase> createElement(ProviderContainer& container, ProviderKey key,
                                               const std::any* override) const override;

    QString m_name;
    Lifetime m_lifetime;
    NotifierFactory m_factory;
};

// The same for a family of notifiers with arguments of type Arg.
template <typename Arg> class NotifierFamilyMaker : public FamilyElementMaker<Arg> {
public:
    using Factory = std::function<std::unique_ptr<NotifierCore>(ProviderContainer&, const Arg&)>;

    const QString& name() const { return m_name; }
    Lifetime lifetime() const { return m_lifetime; }

protected:
    NotifierFamilyMaker(QString name, Lifetime lifetime, Factory factory)
        : m_name(std::move(name))
        , m_lifetime(lifetime)
        , m_factory(std::move(factory)) {}
    ~NotifierFamilyMaker() = default;
    NotifierFamilyMaker(const NotifierFamilyMaker&) = delete;
    NotifierFamilyMaker& operator=(const NotifierFamilyMaker&) = delete;

private:
    std::unique_ptr<ElementBase> createElement(ProviderContainer& container, ProviderKey key,
                                               QString memberName, const Arg& arg,
                                               const std::any* override) const override {
        const Factory& factory = override ? std::any_cast<const Factory&>(*override) : m_factory;
        return std::make_unique<NotifierElement>(container, std::move(key), std::move(memberName), m_lifetime,
                                                 factory(container, arg));
    }

    QString m_name;
    Lifetime m_lifetime;
    Factory m_factory;
};

} // namespace detail

// What a derived provider's computation uses to reach its inputs. `watch` records the input, so that the
// provider is recomputed when it changes; `read` does not.
class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    template <typename P> typename P::State watch(const P& provider);

    // Watches only what `projection` (a function or member pointer) picks from the input's value: the
    // provider is recomputed only when that pick differs (by operator==) from what it was.
    template <typename P, typename F> auto watch(const P& provider, F projection);

    template <typename P> typename P::State read(const P& provider);

    ProviderContainer& container() const { return m_container; }

protected:
    Ref(ProviderContainer& container, detail::ElementBase& self)
        : m_container(container)
        , m_self(self) {}

private:
    template <typename P> detail::ElementBase& source(const P& provider);
    void addWatch(detail::ElementBase& source, std::function<bool()> changed);

    ProviderContainer& m_container;
    detail::ElementBase& m_self;
};

// The reference a derived provider of type T computes with; it also sees the provider's previous result.
template <typename T> class DerivedRef final : public Ref {
public:
    DerivedRef(ProviderContainer& container, detail::ElementBase& self, const std::optional<T>& previous)
        : Ref(container, self)
        , m_previous(previous) {}

    // None on the first computation.
    const std::optional<T>& previous() const { return m_previous; }

private:
    const std::optional<T>& m_previous;
};

class ProviderContainer {
public:
    // Later overrides of the same provider win.
    explicit ProviderContainer(const std::vector<Override>& overrides = {});
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;

    // The provider's present value (built on first use).
    template <typename P> typename P::State read(const P& provider) {
        auto& element = elementFor(provider);
        ensureFresh(element);
        return detail::valueOf<typename P::State>(element);
    }

    // The notifier of a notifier provider, for its operations. Held without a subscription, the reference
    // to an auto-disposed provider's notifier is good until control returns to the event loop.
    template <typename P>
    requires(!std::is_void_v<typename P::Notifier>) typename P::Notifier& notifier(const P& provider) {
        auto& element = elementFor(provider);
        return static_cast<typename P::Notifier&>(static_cast<detail::NotifierElement&>(element).notifier());
    }

    // `onChange(previous, next)` on every later change; keeps the provider alive until the subscription ends.
    template <typename P, typename F> [[nodiscard]] Subscription listen(const P& provider, F&& onChange) {
        return detail::listenTo<typename P::State>(elementFor(provider), std::forward<F>(onChange));
    }

    // `onValue(value)` now and on every later change; keeps the provider alive until the subscription ends.
    template <typename P, typename F> [[nodiscard]] Subscription watch(const P& provider, F&& onValue) {
        using State = typename P::State;
        auto callback = std::make_shared<std::decay_t<F>>(std::forward<F>(onValue));
        auto& element = elementFor(provider);
        Subscription subscription = detail::listenTo<State>(
            element, [callback](const State&, const State& next) { (*callback)(next); });
        ensureFresh(element);
        (*callback)(State(detail::valueOf<State>(element)));
        return subscription;
    }

    // Whether the provider is built at this moment (it was used and has not been disposed).
    template <typename P> bool exists(const P& provider) const { return m_elements.contains(provider.key()); }

    // Work that waits on this container's state (a wait for a provider to load) is told, once, when the
    // container goes, so that it stops waiting instead of staying suspended for good: `ended` runs first
    // thing in the destructor, before any state goes, in the order of registration. Nothing runs once the
    // subscription has ended.
    [[nodiscard]] Subscription onEnd(std::function<void()> ended);

private:
    friend class detail::ElementBase;
    friend class Ref;
    friend class detail::DerivedElement;

    template <typename P> detail::ElementBase& elementFor(const P& provider) {
        return elementFor(provider.key(), provider);
    }
    // The element of the key, built by the maker on first use.
    detail::ElementBase& elementFor(detail::ProviderKey key, const detail::ElementMaker& maker);

    const std::any* overrideFor(const void* origin) const;
    void markDirty(detail::ElementBase& element);
    void flush();
    detail::ElementBase* takeShallowestDirty();
    void ensureFresh(detail::ElementBase& element);
    void releaseWatches(std::vector<std::shared_ptr<detail::Watch>>& watches);
    void updateDepth(detail::ElementBase& element);
    void raiseDependants(detail::ElementBase& element);
    void considerDisposal(detail::ElementBase& element);
    void disposeUnobserved();
    void endWaiters() noexcept;

    std::map<const void*, std::any> m_overrides;
    std::map<detail::ProviderKey, std::unique_ptr<detail::ElementBase>> m_elements;
    std::vector<detail::ElementBase*> m_dirty;
    bool m_flushing = false;
    std::vector<detail::ProviderKey> m_disposalCandidates;
    QTimer m_disposalTimer;
    std::map<quint64, std::function<void()>> m_endHandlers;
    quint64 m_nextEndKey = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// ---- Provider declarations ------------------------------------------------------------------------------

// A provider holding one notifier of class N (derived from `Notifier<T>`).
template <typename N> class NotifierProvider final : public detail::NotifierMaker {
public:
    using Notifier = N;
    using State = NotifierState<N>;
    using Factory = std::function<std::unique_ptr<N>(ProviderContainer&)>;

    // The notifier made from the state type's default, made anew for every container: a default made once
    // would be shared by all of them when copies share their contents (a bounded list's items).
    NotifierProvider(QString name, Lifetime lifetime) requires std::constructible_from<N, State>
        : NotifierMaker(std::move(name), lifetime,
                        [](ProviderContainer&) -> std::unique_ptr<detail::NotifierCore> {
                            return std::make_unique<N>(State{});
                        }) {}
    // The notifier made from its initial state.
    NotifierProvider(QString name, Lifetime lifetime,
                     State initial) requires std::constructible_from<N, State>
        : NotifierMaker(std::move(name), lifetime, fromValue(std::move(initial))) {}

    template <typename F>
    requires std::is_invocable_r_v<std::unique_ptr<N>, F, ProviderContainer&>
    NotifierProvider(QString name, Lifetime lifetime, F factory)
        : NotifierMaker(std::move(name), lifetime, erased(std::move(factory))) {}

    Override overrideWith(Factory factory) const { return Override(this, erased(std::move(factory))); }
    Override overrideWithValue(State initial) const requires std::constructible_from<N, State> {
        return Override(this, fromValue(std::move(initial)));
    }

    detail::ProviderKey key() const { return {this, nullptr}; }

private:
    template <typename F> static detail::NotifierFactory erased(F factory) {
        return [factory = std::move(factory)](
                   ProviderContainer& container) -> std::unique_ptr<detail::NotifierCore> {
            return factory(container);
        };
    }
    static detail::NotifierFactory fromValue(State initial) {
        return [initial = std::move(initial)](ProviderContainer&) -> std::unique_ptr<detail::NotifierCore> {
            return std::make_unique<N>(initial);
        };
    }
};

// A provider computed from other providers.
template <typename T> class Provider final : public detail::ElementMaker {
public:
    using Notifier = void;
    using State = T;
    using Compute = std::function<T(DerivedRef<T>&)>;

    Provider(QString name, Lifetime lifetime, Compute compute)
        : m_name(std::move(name))
        , m_lifetime(lifetime)
        , m_compute(std::move(compute)) {}

    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;

    Override overrideWith(Compute compute) const { return Override(this, std::move(compute)); }

    const QString& name() const { return m_name; }
    Lifetime lifetime() const { return m_lifetime; }
    detail::ProviderKey key() const { return {this, nullptr}; }

private:
    std::unique_ptr<detail::ElementBase> createElement(ProviderContainer& container, detail::ProviderKey key,
                                                       const std::any* override) const override;

    QString m_name;
    Lifetime m_lifetime;
    Compute m_compute;
};

// One member of a family: a provider in its own right, identified by the family and the argument. Its text
// form is the family's name with the argument in parentheses: "loadingProvider(LoadingTag.proxies)".
template <typename Family> class FamilyMember final : public detail::ElementMaker {
public:
    using Notifier = typename Family::Notifier;
    using State = typename Family::State;
    using Arg = typename Family::Arg;

    FamilyMember(const Family& family, Arg arg)
        : m_family(&family)
        , m_arg(std::move(arg)) {}

    const Arg& argument() const { return m_arg; }
    QString name() const { return m_family->name() + QLatin1Char('(') + toText(m_arg) + QLatin1Char(')'); }
    detail::ProviderKey key() const { return {m_family, std::make_shared<detail::BoxedArg<Arg>>(m_arg)}; }

    friend bool operator==(const FamilyMember& a, const FamilyMember& b) {
        return a.m_family == b.m_family && a.m_arg == b.m_arg;
    }

private:
    // Through the family's base, so that the family's own element code stays in its defining unit.
    std::unique_ptr<detail::ElementBase> createElement(ProviderContainer& container, detail::ProviderKey key,
                                                       const std::any* override) const override {
        const detail::FamilyElementMaker<Arg>& family = *m_family;
        return family.createElement(container, std::move(key), name(), m_arg, override);
    }

    const Family* m_family;
    Arg m_arg;
};

// One notifier of class N per argument.
template <typename N, typename A> class NotifierFamily final : public detail::NotifierFamilyMaker<A> {
    using Maker = detail::NotifierFamilyMaker<A>;

public:
    using Notifier = N;
    using State = NotifierState<N>;
    using Arg = A;
    using Factory = std::function<std::unique_ptr<N>(ProviderContainer&, const Arg&)>;

    explicit NotifierFamily(QString name, Lifetime lifetime,
                            State initial = State{}) requires std::constructible_from<N, State>
        : Maker(std::move(name), lifetime, fromValue(std::move(initial))) {}

    template <typename F>
    requires std::is_invocable_r_v<std::unique_ptr<N>, F, ProviderContainer&, const Arg&>
    NotifierFamily(QString name, Lifetime lifetime, F factory)
        : Maker(std::move(name), lifetime, erased(std::move(factory))) {}

    FamilyMember<NotifierFamily> operator()(Arg arg) const { return {*this, std::move(arg)}; }

    // Replaces how every member of the family is made.
    Override overrideWith(Factory factory) const { return Override(this, erased(std::move(factory))); }

private:
    template <typename F> static typename Maker::Factory erased(F factory) {
        return [factory = std::move(factory)](ProviderContainer& container,
                                              const Arg& arg) -> std::unique_ptr<detail::NotifierCore> {
            return factory(container, arg);
        };
    }
    static typename Maker::Factory fromValue(State initial) {
        return [initial = std::move(initial)](ProviderContainer&,
                                              const Arg&) -> std::unique_ptr<detail::NotifierCore> {
            return std::make_unique<N>(initial);
        };
    }
};

// One derived provider per argument.
template <typename T, typename A> class ProviderFamily final : public detail::FamilyElementMaker<A> {
public:
    using Notifier = void;
    using State = T;
    using Arg = A;
    using Compute = std::function<T(DerivedRef<T>&, const Arg&)>;

    ProviderFamily(QString name, Lifetime lifetime, Compute compute)
        : m_name(std::move(name))
        , m_lifetime(lifetime)
        , m_compute(std::move(compute)) {}

    ProviderFamily(const ProviderFamily&) = delete;
    ProviderFamily& operator=(const ProviderFamily&) = delete;

    FamilyMember<ProviderFamily> operator()(Arg arg) const { return {*this, std::move(arg)}; }

    Override overrideWith(Compute compute) const { return Override(this, std::move(compute)); }

    const QString& name() const { return m_name; }
    Lifetime lifetime() const { return m_lifetime; }

private:
    std::unique_ptr<detail::ElementBase> createElement(ProviderContainer& container, detail::ProviderKey key,
                                                       QString memberName, const Arg& arg,
                                                       const std::any* override) const override;

    QString m_name;
    Lifetime m_lifetime;
    Compute m_compute;
};

// ---- Template definitions -------------------------------------------------------------------------------

namespace detail {

// A derived provider's result of type T: the computation, the present result and the one waiting.
template <typename T> class DerivedResultOf final : public DerivedResult {
public:
    using Compute = std::function<T(DerivedRef<T>&)>;

    explicit DerivedResultOf(Compute compute)
        : m_compute(std::move(compute)) {}

    const void* value() const override { return &*m_value; }

    void compute(ProviderContainer& container, ElementBase& self) override {
        DerivedRef<T> ref(container, self, m_value);
        m_next.emplace(m_compute(ref));
    }

    void adopt(const std::function<void(const void*, const void*)>& publish) override {
        std::optional<T> next = std::exchange(m_next, std::nullopt);
        if (!m_value) {
            m_value = std::move(next);
            return;
        }
        if (*m_value == *next)
            return;
        T previous = std::exchange(*m_value, std::move(*next));
        const T current = *m_value; // a listener may recompute this provider again
        publish(&previous, &current);
    }

private:
    Compute m_compute;
    std::optional<T> m_value;
    std::optional<T> m_next;
};

} // namespace detail

template <typename T>
std::unique_ptr<detail::ElementBase> Provider<T>::createElement(ProviderContainer& container,
                                                                detail::ProviderKey key,
                                                                const std::any* override) const {
    const Compute& compute = override ? std::any_cast<const Compute&>(*override) : m_compute;
    return std::make_unique<detail::DerivedElement>(container, std::move(key), m_name, m_lifetime,
                                                    std::make_unique<detail::DerivedResultOf<T>>(compute));
}

template <typename T, typename A>
std::unique_ptr<detail::ElementBase>
ProviderFamily<T, A>::createElement(ProviderContainer& container, detail::ProviderKey key, QString memberName,
                                    const Arg& arg, const std::any* override) const {
    const Compute& compute = override ? std::any_cast<const Compute&>(*override) : m_compute;
    return std::make_unique<detail::DerivedElement>(
        container, std::move(key), std::move(memberName), m_lifetime,
        std::make_unique<detail::DerivedResultOf<T>>(
            [compute, arg](DerivedRef<T>& ref) { return compute(ref, arg); }));
}

template <typename P> detail::ElementBase& Ref::source(const P& provider) {
    auto& element = m_container.elementFor(provider);
    m_container.ensureFresh(element);
    return element;
}

template <typename P> typename P::State Ref::watch(const P& provider) {
    auto& element = source(provider);
    addWatch(element, [] { return true; });
    return detail::valueOf<typename P::State>(element);
}

template <typename P, typename F> auto Ref::watch(const P& provider, F projection) {
    using State = typename P::State;
    using Picked = std::remove_cvref_t<std::invoke_result_t<F&, const State&>>;
    auto& element = source(provider);
    auto last = std::make_shared<Picked>(std::invoke(projection, detail::valueOf<State>(element)));
    addWatch(element, [&element, projection = std::move(projection), last]() mutable {
        Picked now = std::invoke(projection, detail::valueOf<State>(element));
        if (now == *last)
            return false;
        *last = std::move(now);
        return true;
    });
    return *last;
}

template <typename P> typename P::State Ref::read(const P& provider) {
    return m_container.read(provider);
}

} // namespace velyn
