#pragma once

#include "plugins/method_channel.h"

namespace velyn::runner {

// The native side of the channel "window_ext": once registered, it keeps one shared instance through
// which the runner passes the operating system's quit request on to the program.
class WindowExtPlugin {
public:
    static constexpr const char* channelName = "window_ext";

    static void registerWith(ChannelMessenger& messenger);
    static void unregister();
    // None before registration.
    static WindowExtPlugin* sharedInstance();

    // Sends "shouldTerminate" to the program. `nobodyListens` runs when the program does not take it (the
    // channel is not served, or served with nobody listening), so that the quit still happens.
    void forwardQuit(std::function<void()> nobodyListens);

private:
    explicit WindowExtPlugin(ChannelMessenger& messenger);

    ChannelMessenger& m_messenger;
};

} // namespace velyn::runner
