#include "plugins/window_ext.h"

#include "common/print.h"

namespace velyn {

WindowExtManager::WindowExtManager(ChannelMessenger& messenger)
    : m_channel(QString::fromLatin1(channelName), messenger) {
    m_channel.setMethodCallHandler([this](const MethodCall& call) { return handle(call); });
}

WindowExtManager::~WindowExtManager() {
    m_channel.setMethodCallHandler({});
}

WindowExtManager& WindowExtManager::instance() {
    static WindowExtManager manager;
    return manager;
}

void WindowExtManager::addListener(WindowExtListener* listener) {
    m_listeners.append(listener);
}

void WindowExtManager::removeListener(WindowExtListener* listener) {
    m_listeners.removeAll(listener);
}

QCoro::Task<MethodResult> WindowExtManager::handle(const MethodCall& call) {
    // A copy: a listener may remove itself while being told.
    const QList<WindowExtListener*> listeners = m_listeners;
    // Said, so that the runner lets a quit request end the process in the normal way rather than wait for
    // an exit sequence that nobody starts.
    if (listeners.isEmpty())
        co_return MethodResult::error(QStringLiteral("no-listener"), QStringLiteral("nobody listens on window_ext"));
    for (WindowExtListener* listener : listeners) {
        try {
            if (call.method == QLatin1String("shouldTerminate")) {
                listener->onShouldTerminate();
            } else if (call.method == QLatin1String("taskbarCreated")) {
                listener->onTaskbarCreated();
            }
        } catch (...) {
            reportUnhandledError(QStringLiteral("window_ext ") + call.method, std::current_exception());
        }
    }
    co_return MethodResult::success();
}

} // namespace velyn
