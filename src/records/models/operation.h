#pragma once

#include <QByteArray>

#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace velyn {

// An operation held by a record (a validator, a search callback, a message's action). Records compare their
// fields, and operations have no value to compare, so an operation compares by identity: a wrapped
// callable equals only its own copies, and an operation bound to an object's method equals every other
// binding of the same method to the same object. An empty operation equals only another empty one.
template <typename Signature> class Operation;

template <typename R, typename... Args> class Operation<R(Args...)> {
public:
    Operation() = default;

    template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Operation> && std::is_invocable_r_v<R, F, Args...>)
        Operation(F function) // NOLINT(google-explicit-constructor): built in place of a plain callable
        : m_function(std::make_shared<std::function<R(Args...)>>(std::move(function)))
        , m_identity(m_function.get()) {}

    // `object->method(args...)`; equal to every binding of the same method to the same object.
    template <typename Object, typename Method> static Operation bound(Object* object, Method method) {
        Operation operation(
            [object, method](Args... args) -> R { return (object->*method)(std::forward<Args>(args)...); });
        operation.m_identity = object;
        operation.m_method = QByteArray(reinterpret_cast<const char*>(&method), sizeof method);
        return operation;
    }

    explicit operator bool() const { return m_function != nullptr; }

    R operator()(Args... args) const { return (*m_function)(std::forward<Args>(args)...); }

    friend bool operator==(const Operation& a, const Operation& b) {
        return a.m_identity == b.m_identity && a.m_method == b.m_method;
    }

private:
    std::shared_ptr<std::function<R(Args...)>> m_function;
    const void* m_identity = nullptr;
    QByteArray m_method;
};

} // namespace velyn
