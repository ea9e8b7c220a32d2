#include "window_ext_plugin.h"

#include "common/detached.h"

#include <memory>

namespace velyn::runner {

namespace {
std::unique_ptr<WindowExtPlugin>& shared() {
    static std::unique_ptr<WindowExtPlugin> instance;
    return instance;
}
} // namespace

WindowExtPlugin::WindowExtPlugin(ChannelMessenger& messenger)
    : m_messenger(messenger) {}

void WindowExtPlugin::registerWith(ChannelMessenger& messenger) {
    shared().reset(new WindowExtPlugin(messenger));
}

void WindowExtPlugin::unregister() {
    shared().reset();
}

WindowExtPlugin* WindowExtPlugin::sharedInstance() {
    return shared().get();
}

void WindowExtPlugin::forwardQuit(std::function<void()> nobodyListens) {
    auto send = [](ChannelMessenger& messenger, std::function<void()> fallback) -> QCoro::Task<void> {
        const QString channel = QString::fromLatin1(channelName);
        const MethodCall call{QStringLiteral("shouldTerminate"), nullptr};
        const MethodResult answer = co_await messenger.send(channel, call);
        if (answer.kind != MethodResult::Kind::success && fallback)
            fallback();
    };
    // The messenger is process-wide and outlives the event loop's last turn, so the send owns nothing that
    // can go away under it.
    runDetached(send(m_messenger, std::move(nobodyListens)), QStringLiteral("quit request"));
}

} // namespace velyn::runner
