#pragma once

#include "common/json.h"

#include <QHash>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <stdexcept>

namespace velyn {

// One message on a named channel between the runner and the program: a method name and its argument
// (null, a value, a list or a map).
struct MethodCall {
    QString method;
    Json arguments;
};

// The answer to a MethodCall: a value, an error with a code and a message, or "not implemented".
struct MethodResult {
    enum class Kind { success, error, notImplemented };
    Kind kind = Kind::success;
    Json value;
    QString errorCode;
    QString errorMessage;

    static MethodResult success(Json value = nullptr) { return {Kind::success, std::move(value), {}, {}}; }
    static MethodResult error(QString code, QString message) {
        return {Kind::error, nullptr, std::move(code), std::move(message)};
    }
    static MethodResult notImplemented() { return {Kind::notImplemented, nullptr, {}, {}}; }
};

// A call that got no value: the other side answered with an error, did not implement the method, or
// nobody serves the channel.
class MethodChannelError : public std::runtime_error {
public:
    MethodChannelError(QString code, const QString& message);
    const QString& code() const { return m_code; }

private:
    QString m_code;
};

using MethodHandler = std::function<QCoro::Task<MethodResult>(const MethodCall&)>;

// Carries calls between the two sides of the process. Each call and each answer is copied on the way, so
// neither side ever holds the other's objects, and it is delivered on a later turn of the event loop, as
// a message would be.
class ChannelMessenger {
public:
    // The process-wide messenger shared by the runner and the program.
    static ChannelMessenger& instance();

    // Serves the channel; an empty handler stops serving it.
    void setHandler(const QString& channel, MethodHandler handler);
    bool isServed(const QString& channel) const { return m_handlers.contains(channel); }

    QCoro::Task<MethodResult> send(const QString& channel, const MethodCall& call);

private:
    QHash<QString, MethodHandler> m_handlers;
};

// One named channel as seen from one side.
class MethodChannel {
public:
    explicit MethodChannel(QString name, ChannelMessenger& messenger = ChannelMessenger::instance());

    const QString& name() const { return m_name; }
    void setMethodCallHandler(MethodHandler handler);
    // The answer's value; throws MethodChannelError for anything else.
    QCoro::Task<Json> invokeMethod(const QString& method, const Json& arguments = nullptr) const;

private:
    QString m_name;
    ChannelMessenger& m_messenger;
};

} // namespace velyn
