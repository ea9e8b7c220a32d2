/*
 * Passes method calls between two sides of one process by channel name. MethodChannel adds its own
 * name to a call and hands it to ChannelMessenger, which looks up the handler in its table, awaits
 * it and returns a MethodResult. Within send, a missing handler or a std::exception from the
 * handler becomes an error result; invokeMethod then turns each result that is not a success into
 * a thrown MethodChannelError.
 */
#include "plugins/method_channel.h"

#include <QCoroTimer>

namespace velyn {

// The base is built before m_code, so code is still whole for the what() text when it is moved
// afterwards.
MethodChannelError::MethodChannelError(QString code, const QString& message)
    : std::runtime_error((code + QStringLiteral(": ") + message).toStdString())
    , m_code(std::move(code)) {}

ChannelMessenger& ChannelMessenger::instance() {
    static ChannelMessenger messenger;
    return messenger;
}

void ChannelMessenger::setHandler(const QString& channel, MethodHandler handler) {
    if (handler) {
        m_handlers.insert(channel, std::move(handler));
    } else {
        m_handlers.remove(channel);
    }
}

QCoro::Task<MethodResult> ChannelMessenger::send(const QString& channel, const MethodCall& call) {
    const MethodCall message = call; // the caller's objects never reach the other side
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // Looked up after the yield, so a handler set or removed in the meantime is the one that
    // counts.
    const auto handler = m_handlers.constFind(channel);
    if (handler == m_handlers.constEnd()) {
        co_return MethodResult::error(QStringLiteral("channel-unavailable"),
                                      QStringLiteral("nobody serves the channel ") + channel);
    }
    const MethodHandler serve = *handler; // the handler may replace itself while it runs
    try {
        MethodResult answer = co_await serve(message);
        co_return answer;
    } catch (const std::exception& e) {
        co_return MethodResult::error(QStringLiteral("handler-failed"), QString::fromUtf8(e.what()));
    }
}

MethodChannel::MethodChannel(QString name, ChannelMessenger& messenger)
    : m_name(std::move(name))
    , m_messenger(messenger) {}

void MethodChannel::setMethodCallHandler(MethodHandler handler) {
    m_messenger.setHandler(m_name, std::move(handler));
}

QCoro::Task<Json> MethodChannel::invokeMethod(const QString& method, const Json& arguments) const {
    const MethodCall call{method, arguments};
    const MethodResult answer = co_await m_messenger.send(m_name, call);
    switch (answer.kind) {
    case MethodResult::Kind::success:
        co_return Json(answer.value);
    case MethodResult::Kind::notImplemented:
        throw MethodChannelError(QStringLiteral("not-implemented"),
                                 QStringLiteral("%1 on %2 is not implemented").arg(method, m_name));
    case MethodResult::Kind::error:
        break;
    }
    throw MethodChannelError(answer.errorCode, answer.errorMessage);
}

} // namespace velyn
